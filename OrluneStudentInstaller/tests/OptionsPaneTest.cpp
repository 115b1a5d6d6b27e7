#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QSet>
#include <QStringList>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DebconfStartupChoices.h"
#include "OptionsCommandLine.h"
#include "OptionsPane.h"
#include "OptionsTexts.h"
#include "settings/OrluneMachineFile.h"
#include "OrluneTempFolderTest.h"

namespace {

// Records the alerts instead of showing them.
class CScriptedPresenter : public IAlertPresenter {
public:
    void showAlert(const QString& strMessage) override { m_vecMessages.push_back(strMessage); }
    std::vector<QString> m_vecMessages;
};

const char* const kInstalledMachine = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>AllowOpenEnrollment</key>
	<true/>
	<key>NetworkSettings</key>
	<string>proxy=10.0.0.1:8080</string>
	<key>StartupType</key>
	<integer>2</integer>
</dict>
</plist>
)";

class OptionsPaneTest : public COrluneTempFolderTest {
protected:
    void SetUp() override {
        COrluneTempFolderTest::SetUp();
        boost::filesystem::create_directories(m_folder / "home");
        m_pPresenter = std::make_shared<CScriptedPresenter>();
    }

    COptionsStore Store(const std::string& strHome = "home") const {
        return COptionsStore(PathOf("machine/com.zelto.orlune-student.plist"), PathOf(strHome));
    }
    std::unique_ptr<OptionsPane> MakePane(const std::string& strHome = "home") {
        return std::make_unique<OptionsPane>(Store(strHome), m_pPresenter);
    }
    void WriteMachineFile(const std::string& strText) {
        boost::filesystem::create_directories(m_folder / "machine");
        WriteFile("machine/com.zelto.orlune-student.plist", strText);
    }
    COrlunePlistDictionary Saved() const {
        return COrluneMachineFile::Load(PathOf("home/.com.zelto.orlune-student.plist"));
    }

    std::shared_ptr<CScriptedPresenter> m_pPresenter;
};

TEST_F(OptionsPaneTest, FirstInstallationShowsRowZeroAndSavesExactlyTheTwoKeys) {
    auto pPane = MakePane();
    EXPECT_EQ(pPane->title(), OptionsText("PaneTitle"));
    pPane->willEnterPane(OptionsPane::Direction::Forward);
    EXPECT_EQ(pPane->selectedStartupRow(), 0);
    EXPECT_FALSE(pPane->isAllowOEChecked());
    pPane->didExitPane(OptionsPane::Direction::Forward);
    const auto saved = Saved();
    EXPECT_EQ(saved.Keys(), (std::vector<std::string>{"AllowOpenEnrollment", "StartupType"}));
    EXPECT_EQ(saved.GetInteger("StartupType"), 0);
    EXPECT_EQ(saved.GetBool("AllowOpenEnrollment"), false);
    EXPECT_TRUE(m_pPresenter->m_vecMessages.empty());
}

TEST_F(OptionsPaneTest, EveryControlShowsItsOwnText) {
    auto pPane = MakePane();
    pPane->willEnterPane(OptionsPane::Direction::Forward);
    // Children come in the order the pane made them: the question, the
    // three choices, their explanations, the open-enrollment box.
    const auto labels = pPane->findChildren<QLabel*>();
    const auto choices = pPane->findChildren<QRadioButton*>();
    const auto boxes = pPane->findChildren<QCheckBox*>();
    ASSERT_EQ(labels.size(), 4);
    ASSERT_EQ(choices.size(), 3);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(labels[0]->text(), OptionsText("ID_startup_type"));
    const char* const kChoices[][2] = {
        {"ID_always_running", "ID_cannot_exit"}, {"ID_at_login", "ID_can_exit"}, {"ID_manually", "ID_can_start_exit"}};
    QStringList texts{labels[0]->text(), boxes[0]->text()};
    for (int nRow = 0; nRow < 3; ++nRow) {
        EXPECT_EQ(choices[nRow]->text(), OptionsText(kChoices[nRow][0])) << nRow;
        EXPECT_EQ(labels[nRow + 1]->text(), OptionsText(kChoices[nRow][1])) << nRow;
        texts << choices[nRow]->text() << labels[nRow + 1]->text();
    }
    EXPECT_EQ(boxes[0]->text(), OptionsText("ID_can_attend_OE"));
    // The texts come from the table the pane reads: a key missing there, or
    // two keys sharing one text, would pass the comparisons above.
    for (const QString& text : texts) {
        EXPECT_FALSE(text.isEmpty());
    }
    EXPECT_EQ(QSet<QString>(texts.begin(), texts.end()).size(), texts.size()) << "two controls show one text";
}

// The page and the package's questions answer the same question: each
// choice reads as the question's choice of that startup type, with the same
// account of what the computer then does.
TEST_F(OptionsPaneTest, TheStartupChoicesSayWhatHappensInThePackagesWords) {
    const auto debconf = orlune::test::DebconfStartupChoices();
    ASSERT_EQ(debconf.size(), 3u) << "no startup-type question in " << ORLUNE_STUDENT_TEMPLATES;
    auto pPane = MakePane();
    pPane->willEnterPane(OptionsPane::Direction::Forward);
    const auto labels = pPane->findChildren<QLabel*>();
    const auto choices = pPane->findChildren<QRadioButton*>();
    ASSERT_EQ(labels.size(), 4);
    ASSERT_EQ(choices.size(), 3);
    for (int nRow = 0; nRow < 3; ++nRow) {
        EXPECT_EQ(choices[nRow]->text().toStdString(), debconf[nRow].first) << nRow;
        EXPECT_EQ(labels[nRow + 1]->text().toStdString(), debconf[nRow].second) << nRow;
        // Nothing on this system starts before anyone logs in.
        EXPECT_FALSE(choices[nRow]->text().contains(QStringLiteral("before"), Qt::CaseInsensitive)) << nRow;
        EXPECT_FALSE(labels[nRow + 1]->text().contains(QStringLiteral("before"), Qt::CaseInsensitive)) << nRow;
    }
    // Type 0 is started at every login and again when it ends.
    EXPECT_TRUE(labels[1]->text().contains(QStringLiteral("every login"))) << labels[1]->text().toStdString();
    EXPECT_TRUE(labels[1]->text().contains(QStringLiteral("again if it ends"))) << labels[1]->text().toStdString();
}

TEST_F(OptionsPaneTest, InstalledValuesAreShownAndOtherKeysKept) {
    WriteMachineFile(kInstalledMachine);
    auto pPane = MakePane();
    pPane->willEnterPane(OptionsPane::Direction::Forward);
    EXPECT_EQ(pPane->selectedStartupRow(), 2);
    EXPECT_TRUE(pPane->isAllowOEChecked());
    pPane->selectStartupRow(1);
    pPane->didExitPane(OptionsPane::Direction::Forward);
    const auto saved = Saved();
    EXPECT_EQ(saved.GetInteger("StartupType"), 1);
    EXPECT_EQ(saved.GetBool("AllowOpenEnrollment"), true);
    EXPECT_EQ(saved.GetString("NetworkSettings"), "proxy=10.0.0.1:8080");
}

TEST_F(OptionsPaneTest, LeavingBackwardsSavesAndComingBackShowsTheChoice) {
    WriteMachineFile(kInstalledMachine);
    auto pPane = MakePane();
    pPane->willEnterPane(OptionsPane::Direction::Forward);
    pPane->selectStartupRow(0);
    pPane->setAllowOEChecked(false);
    pPane->didExitPane(OptionsPane::Direction::Backward);
    EXPECT_EQ(Saved().GetInteger("StartupType"), 0);
    EXPECT_EQ(Saved().GetBool("AllowOpenEnrollment"), false);
    // The machine file changing meanwhile does not matter: it is read once.
    WriteMachineFile(kInstalledMachine);
    pPane->willEnterPane(OptionsPane::Direction::Forward);
    EXPECT_EQ(pPane->selectedStartupRow(), 0);
    EXPECT_FALSE(pPane->isAllowOEChecked());
}

TEST_F(OptionsPaneTest, AStartupTypeThatIsNoChoiceShowsRowZero) {
    const std::vector<std::string> values = {"<integer>3</integer>", "<integer>-1</integer>", "<string>2</string>",
                                             "<real>1.0</real>", "<true/>"};
    for (const std::string& strValue : values) {
        WriteMachineFile("<plist version=\"1.0\"><dict><key>StartupType</key>" + strValue + "</dict></plist>");
        auto pPane = MakePane();
        pPane->willEnterPane(OptionsPane::Direction::Forward);
        EXPECT_EQ(pPane->selectedStartupRow(), 0) << strValue;
        pPane->didExitPane(OptionsPane::Direction::Forward);
        EXPECT_EQ(Saved().GetInteger("StartupType"), 0) << strValue;
    }
}

TEST_F(OptionsPaneTest, AnUnwritableHomeShowsTheNotSavedAlert) {
    WriteFile("not-a-folder", "x");
    auto pPane = MakePane("not-a-folder");
    pPane->willEnterPane(OptionsPane::Direction::Forward);
    pPane->didExitPane(OptionsPane::Direction::Forward);
    ASSERT_EQ(m_pPresenter->m_vecMessages.size(), 1u);
    EXPECT_EQ(m_pPresenter->m_vecMessages[0], OptionsText("ID_OPTIONS_NOT_SAVED"));
    EXPECT_FALSE(OptionsText("ID_OPTIONS_NOT_SAVED").isEmpty());
}

TEST_F(OptionsPaneTest, TheCommandLineWritesTheSameFile) {
    WriteMachineFile(kInstalledMachine);
    auto pPane = MakePane();
    pPane->willEnterPane(OptionsPane::Direction::Forward);
    pPane->selectStartupRow(1);
    pPane->setAllowOEChecked(false);
    pPane->didExitPane(OptionsPane::Direction::Forward);
    const std::string strFromPane = Saved().ToXml();
    ASSERT_TRUE(boost::filesystem::remove(m_folder / "home/.com.zelto.orlune-student.plist"));

    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunOptionsCommandLine({"--startup-type", "1", "--allow-open-enrollment", "no"}, Store(), out, err), 0);
    EXPECT_EQ(Saved().ToXml(), strFromPane);
    EXPECT_TRUE(err.str().empty());
}

TEST_F(OptionsPaneTest, TheCommandLineRefusesBadArgumentsAndWritesNothing) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--startup-type", "3"},
                                               {"--startup-type"},
                                               {"--allow-open-enrollment", "1"},
                                               {"--other", "x"},
                                               {"--print", "--startup-type", "1"},
                                               {"--startup-type", "1", "--print"},
                                               {"--keep-unreadable", "--startup-type", "1"}}) {
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(RunOptionsCommandLine(args, Store(), out, err), 2);
        EXPECT_NE(err.str().find("usage:"), std::string::npos);
    }
    EXPECT_FALSE(boost::filesystem::exists(m_folder / "home/.com.zelto.orlune-student.plist"));
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunOptionsCommandLine({"--startup-type", "2"}, Store("missing-home"), out, err), 1);
    EXPECT_TRUE(out.str().empty());
}

// Run by hand, even by root, the command changes its user's file only: it
// says so, and how the computer's settings are changed.
TEST_F(OptionsPaneTest, TheCommandLineSaysWhatItSavedAndThatTheComputerIsUnchanged) {
    WriteMachineFile(kInstalledMachine);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunOptionsCommandLine({"--startup-type", "0", "--allow-open-enrollment", "no"}, Store(), out, err), 0);
    EXPECT_TRUE(err.str().empty());
    const std::string strSaid = out.str();
    for (const std::string& strPart : std::vector<std::string>{
             "startup type 0", "open enrollment no", PathOf("home/.com.zelto.orlune-student.plist"),
             PathOf("machine/com.zelto.orlune-student.plist") + " are unchanged", "dpkg-reconfigure orlune-student"}) {
        EXPECT_NE(strSaid.find(strPart), std::string::npos) << strPart << " in: " << strSaid;
    }
    // The package's configuration step reads the machine file only: the
    // saved file changes nothing there, and the command says no otherwise.
    EXPECT_EQ(strSaid.find("configuration step"), std::string::npos) << strSaid;
    EXPECT_EQ(strSaid.find("takes them"), std::string::npos) << strSaid;
    EXPECT_EQ(ReadFile("machine/com.zelto.orlune-student.plist"), kInstalledMachine);
    EXPECT_EQ(Saved().GetInteger("StartupType"), 0);
}

// Run by the package's configuration step before it replaces the machine
// file: a file whose startup type or open enrolment cannot be read is kept.
TEST_F(OptionsPaneTest, KeepUnreadableKeepsAFileTheInstallationCannotCarryOver) {
    struct CKeepCase {
        const char* pszName;
        const char* pszFile;  // nullptr: no machine file
        bool bKept;
    };
    const CKeepCase cases[] = {
        {"no file", nullptr, false},
        {"readable", kInstalledMachine, false},
        {"truncated", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>StartupType</key>", true},
        {"values as strings",
         "<plist version=\"1.0\"><dict><key>AllowOpenEnrollment</key><string>yes</string><key>StartupType</key>"
         "<string>2</string></dict></plist>",
         true},
        {"network settings of no use only",
         "<plist version=\"1.0\"><dict><key>NetworkSettings</key><integer>1</integer></dict></plist>", false},
    };
    for (const CKeepCase& oneCase : cases) {
        boost::filesystem::remove_all(m_folder / "machine");
        if (oneCase.pszFile) {
            WriteMachineFile(oneCase.pszFile);
        }
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(RunOptionsCommandLine({"--keep-unreadable"}, Store(), out, err), 0) << oneCase.pszName;
        EXPECT_TRUE(out.str().empty()) << oneCase.pszName;
        const std::string strCopy = "machine/com.zelto.orlune-student.plist.unreadable";
        EXPECT_EQ(boost::filesystem::exists(m_folder / strCopy), oneCase.bKept) << oneCase.pszName;
        if (oneCase.bKept) {
            EXPECT_EQ(ReadFile(strCopy), oneCase.pszFile) << oneCase.pszName;
            EXPECT_NE(err.str().find("kept as " + PathOf(strCopy)), std::string::npos) << err.str();
        } else {
            EXPECT_TRUE(err.str().empty()) << oneCase.pszName << ": " << err.str();
        }
    }
    EXPECT_FALSE(boost::filesystem::exists(m_folder / "home/.com.zelto.orlune-student.plist"));
}

TEST_F(OptionsPaneTest, PrintShowsOnlyTheValuesTheMachineFileHolds) {
    struct CPrintCase {
        const char* pszName;
        const char* pszFile;  // nullptr: no machine file
        const char* pszPrinted;
    };
    const CPrintCase cases[] = {
        {"no file", nullptr, ""},
        {"neither key", "<plist version=\"1.0\"><dict><key>NetworkSettings</key><string>x</string></dict></plist>", ""},
        {"both set", kInstalledMachine, "StartupType=2\nAllowOpenEnrollment=true\n"},
        {"zero and false",
         "<plist version=\"1.0\"><dict><key>AllowOpenEnrollment</key><false/><key>StartupType</key>"
         "<integer>0</integer></dict></plist>",
         "StartupType=0\nAllowOpenEnrollment=false\n"},
        {"open enrollment only", "<plist version=\"1.0\"><dict><key>AllowOpenEnrollment</key><false/></dict></plist>",
         "AllowOpenEnrollment=false\n"},
    };
    for (const CPrintCase& oneCase : cases) {
        boost::filesystem::remove_all(m_folder / "machine");
        if (oneCase.pszFile) {
            WriteMachineFile(oneCase.pszFile);
        }
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(RunOptionsCommandLine({"--print"}, Store(), out, err), 0) << oneCase.pszName;
        EXPECT_EQ(out.str(), oneCase.pszPrinted) << oneCase.pszName;
        EXPECT_TRUE(err.str().empty()) << oneCase.pszName;
    }
    EXPECT_FALSE(boost::filesystem::exists(m_folder / "home/.com.zelto.orlune-student.plist"));
}

// A machine file the reader cannot take, or a value of no use in it, is
// named with the reason in every mode: --print prints none of an unreadable
// file's values and exits with 4 (the configuration step then takes nothing
// from it), and only the values of no use are left out of a readable one; a
// save says what it keeps in place of what it could not read, and saves.
TEST_F(OptionsPaneTest, AMachineFileThatCannotBeReadIsNamedWithItsReasonInEveryMode) {
    std::string strTooDeep =
        "<plist version=\"1.0\"><dict><key>AllowOpenEnrollment</key><true/>"
        "<key>StartupType</key><integer>1</integer><key>Nested</key>";
    for (int n = 0; n < 40; ++n) {
        strTooDeep += "<array>";
    }
    for (int n = 0; n < 40; ++n) {
        strTooDeep += "</array>";
    }
    strTooDeep += "</dict></plist>";
    struct CUnreadableCase {
        const char* pszName;
        std::string strFile;
        int nPrintStatus;
        const char* pszPrinted;
        const char* pszReason;          // said on err by --print and by the save
        std::vector<std::string> save;  // a save that gives one value
        const char* pszSaid;            // what that save says on out
        const char* pszSavedInstead;    // and on err
        int nSavedType;                 // the values in the file it writes
        bool bSavedAllowOE;
    };
    const std::vector<std::string> typeOne{"--startup-type", "1"};
    const char* const pszSaidTypeOne = "Saved startup type 1 and open enrollment no";
    const CUnreadableCase cases[] = {
        {"nested too deep", strTooDeep, 4, "", "cannot be read: it is nested deeper than the reader accepts", typeOne,
         pszSaidTypeOne, "none of its values is carried over", 1, false},
        {"not a property list", "StartupType=1\nAllowOpenEnrollment=true\n", 4, "",
         "cannot be read: it is not a property-list dictionary", typeOne, pszSaidTypeOne,
         "none of its values is carried over", 1, false},
        {"a property list of another type", "<plist version=\"1.0\"><array><integer>1</integer><true/></array></plist>",
         4, "", "cannot be read: it is not a property-list dictionary", typeOne, pszSaidTypeOne,
         "none of its values is carried over", 1, false},
        {"open enrollment of another type",
         "<plist version=\"1.0\"><dict><key>AllowOpenEnrollment</key><string>yes</string><key>StartupType</key>"
         "<integer>2</integer></dict></plist>",
         0, "StartupType=2\n", "AllowOpenEnrollment holds neither true nor false nor an integer", typeOne,
         pszSaidTypeOne, "open enrollment no is saved in its place", 1, false},
        {"a startup type of another type",
         "<plist version=\"1.0\"><dict><key>AllowOpenEnrollment</key><true/><key>StartupType</key>"
         "<string>2</string></dict></plist>",
         0,
         "AllowOpenEnrollment=true\n",
         "StartupType holds no integer from 0 to 2",
         {"--allow-open-enrollment", "yes"},
         "Saved startup type 0 and open enrollment yes",
         "startup type 0 is saved in its place",
         0,
         true},
    };
    for (const CUnreadableCase& oneCase : cases) {
        SCOPED_TRACE(oneCase.pszName);
        boost::filesystem::remove_all(m_folder / "machine");
        boost::filesystem::remove(m_folder / "home/.com.zelto.orlune-student.plist");
        WriteMachineFile(oneCase.strFile);
        const std::string strMachine = PathOf("machine/com.zelto.orlune-student.plist");

        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(RunOptionsCommandLine({"--print"}, Store(), out, err), oneCase.nPrintStatus);
        EXPECT_EQ(out.str(), oneCase.pszPrinted);
        EXPECT_NE(err.str().find(strMachine), std::string::npos) << err.str();
        EXPECT_NE(err.str().find(oneCase.pszReason), std::string::npos) << err.str();

        std::ostringstream outSaved;
        std::ostringstream errSaved;
        EXPECT_EQ(RunOptionsCommandLine(oneCase.save, Store(), outSaved, errSaved), 0);
        EXPECT_NE(outSaved.str().find(oneCase.pszSaid), std::string::npos) << outSaved.str();
        for (const std::string& strPart :
             {strMachine, std::string(oneCase.pszReason), std::string(oneCase.pszSavedInstead)}) {
            EXPECT_NE(errSaved.str().find(strPart), std::string::npos) << strPart << " in: " << errSaved.str();
        }
        EXPECT_EQ(Saved().GetInteger("StartupType"), oneCase.nSavedType);
        EXPECT_EQ(Saved().GetBool("AllowOpenEnrollment"), std::optional<bool>(oneCase.bSavedAllowOE));

        // Both values given: nothing of the file's is kept in their place.
        std::ostringstream outBoth;
        std::ostringstream errBoth;
        EXPECT_EQ(
            RunOptionsCommandLine({"--startup-type", "2", "--allow-open-enrollment", "yes"}, Store(), outBoth, errBoth),
            0);
        EXPECT_EQ(errBoth.str().find("in its place"), std::string::npos) << errBoth.str();
        EXPECT_EQ(ReadFile("machine/com.zelto.orlune-student.plist"), oneCase.strFile);
    }
}

// The package's configuration step leaves a machine file kept elsewhere
// through a link, or anything else that is not a file, as it is: exit
// status 3, and what is said goes to the terminal.
TEST_F(OptionsPaneTest, KeepUnreadableLeavesALinkOrAFifoAsItIs) {
    boost::filesystem::create_directories(m_folder / "srv");
    boost::filesystem::create_directories(m_folder / "machine");
    WriteFile("srv/orlune.plist",
              "<plist version=\"1.0\"><dict><key>StartupType</key><string>2</string></dict></plist>");
    const std::string strMachine = PathOf("machine/com.zelto.orlune-student.plist");
    boost::filesystem::create_symlink(m_folder / "srv/orlune.plist", strMachine);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunOptionsCommandLine({"--keep-unreadable"}, Store(), out, err), 3);
    EXPECT_NE(err.str().find("The machine settings file " + strMachine + " is a symbolic link to " +
                             PathOf("srv/orlune.plist")),
              std::string::npos)
        << err.str();
    EXPECT_TRUE(boost::filesystem::is_symlink(strMachine));
    EXPECT_FALSE(boost::filesystem::exists(strMachine + ".unreadable"));

    boost::filesystem::remove(strMachine);
    ASSERT_EQ(::mkfifo(strMachine.c_str(), 0600), 0);
    std::ostringstream errFifo;
    EXPECT_EQ(RunOptionsCommandLine({"--keep-unreadable"}, Store(), out, errFifo), 3);
    EXPECT_NE(errFifo.str().find("is not a regular file (a FIFO)"), std::string::npos) << errFifo.str();
    EXPECT_TRUE(out.str().empty());
}

// What apt's configuration script runs first: with a FIFO in the machine
// file's place it prints nothing at once instead of waiting for a writer.
TEST_F(OptionsPaneTest, PrintDoesNotWaitOnAFifo) {
    boost::filesystem::create_directories(m_folder / "machine");
    const std::string strMachine = PathOf("machine/com.zelto.orlune-student.plist");
    ASSERT_EQ(::mkfifo(strMachine.c_str(), 0600), 0);
    std::ostringstream out;
    std::ostringstream err;
    auto printed =
        std::async(std::launch::async, [&] { return RunOptionsCommandLine({"--print"}, Store(), out, err); });
    if (printed.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "--print waited on the FIFO";
        const int nFd = ::open(strMachine.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (nFd >= 0) {
            ::close(nFd);
        }
    }
    EXPECT_EQ(printed.get(), kUnreadableMachineFile);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find(strMachine + " cannot be read: it is not a regular file"), std::string::npos) << err.str();
}

// The configuration step takes "AllowOpenEnrollment" in every form the
// student application honours, and only those: it prints the value, keeps
// no copy, and the answers it saves carry the same value on.
TEST_F(OptionsPaneTest, OpenEnrollmentIsReadInTheFormsTheApplicationHonours) {
    struct CFormCase {
        const char* pszValue;    // the key's value in the machine file
        const char* pszPrinted;  // what --print says of it
        bool bKept;              // whether --keep-unreadable keeps the file
        bool bSaved;             // the value saved with the startup type alone changed
    };
    const CFormCase cases[] = {
        {"<true/>", "AllowOpenEnrollment=true\n", false, true},
        {"<false/>", "AllowOpenEnrollment=false\n", false, false},
        {"<integer>1</integer>", "AllowOpenEnrollment=true\n", false, true},
        {"<integer>0</integer>", "AllowOpenEnrollment=false\n", false, false},
        {"<integer>7</integer>", "AllowOpenEnrollment=true\n", false, true},
        {"<integer>-1</integer>", "AllowOpenEnrollment=true\n", false, true},
        {"<string>yes</string>", "", true, false},
        {"<real>1</real>", "", true, false},
    };
    for (const CFormCase& oneCase : cases) {
        boost::filesystem::remove_all(m_folder / "machine");
        WriteMachineFile(std::string("<plist version=\"1.0\"><dict><key>AllowOpenEnrollment</key>") + oneCase.pszValue +
                         "</dict></plist>");
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(RunOptionsCommandLine({"--print"}, Store(), out, err), 0) << oneCase.pszValue;
        EXPECT_EQ(out.str(), oneCase.pszPrinted) << oneCase.pszValue;
        EXPECT_EQ(RunOptionsCommandLine({"--keep-unreadable"}, Store(), out, err), 0) << oneCase.pszValue;
        EXPECT_EQ(boost::filesystem::exists(m_folder / "machine/com.zelto.orlune-student.plist.unreadable"),
                  oneCase.bKept)
            << oneCase.pszValue;
        EXPECT_EQ(RunOptionsCommandLine({"--startup-type", "1"}, Store(), out, err), 0) << oneCase.pszValue;
        EXPECT_EQ(Saved().GetBool("AllowOpenEnrollment"), std::optional<bool>(oneCase.bSaved)) << oneCase.pszValue;
    }
}

}  // namespace
