<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The English forms of the teacher windows' texts that hold a number:
     lrelease builds them into the program, whose translator then picks the
     form the number asks for. -->
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>CTeacherLocalizedText</name>
    <message numerus="yes">
        <source>%n classroom(s)</source>
        <translation>
            <numerusform>%n classroom</numerusform>
            <numerusform>%n classrooms</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Remove %n student(s) from this classroom for good?</source>
        <translation>
            <numerusform>Remove %n student from this classroom for good?</numerusform>
            <numerusform>Remove %n students from this classroom for good?</numerusform>
        </translation>
    </message>
</context>
</TS>
