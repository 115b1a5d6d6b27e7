// Linked only so that the build makes the test programs' shared precompiled
// header (cmake/OrlunePch.cmake).
int main() {
    return 0;
}
