// orlune-lab: one teacher or student core in a process of its own, for the
// classroom lab (each process in a network namespace of its own). Commands
// come on stdin, one per line; events go to stdout, one per line; the log
// goes to stderr. End of input stops the core as "quit" does.

#include <csignal>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "LabOptions.h"
#include "LabOutput.h"
#include "LabScreen.h"
#include "LabStudent.h"
#include "LabTeacher.h"
#include "OrluneHeapTrim.h"
#include "OrluneLogger.h"

namespace {

orlune::log_severity_level LogLevel(const std::string& name) {
    if (name == "debug") {
        return orlune::eDebug;
    }
    if (name == "info") {
        return orlune::eInfo;
    }
    if (name == "error") {
        return orlune::eError;
    }
    return orlune::eWarning;
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream stream(line);
    std::vector<std::string> words;
    for (std::string word; stream >> word;) {
        words.push_back(word);
    }
    return words;
}

std::uint32_t Seed(const std::string& text) {
    std::uint32_t seed = 0;
    for (const char c : text) {
        seed = seed * 31 + static_cast<unsigned char>(c);
    }
    return seed % 256;
}

template <typename Core, typename Handle>
int Serve(Core& core, CLabOutput& output, Handle&& handle) {
    if (!core.Start()) {
        output.Line("fail ready");
        return 1;
    }
    output.Line("ready");
    for (std::string line; std::getline(std::cin, line);) {
        if (!handle(Words(line), line)) {
            break;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto options = ParseLabOptions(argc, argv, error);
    if (!options) {
        std::cerr << error << '\n';
        return 2;
    }
    if (options->bTeacher) {
        // As the teacher's program does, before any thread runs.
        COrluneHeapTrim::SetUpAllocator();
    }
    // A driver that went away must not kill the core mid-stop.
    std::signal(SIGPIPE, SIG_IGN);
    GetOrluneLogger()->StartConsoleLogging(LogLevel(options->strLogLevel));
    if (!options->strLogFolder.empty()) {
        // The applications' own sizes; no free space is demanded of a test's folder.
        GetOrluneLogger()->StartFileLogging(LogLevel(options->strLogLevel), options->strLogFolder, 10485760, 52428800,
                                            0);
    }

    CLabOutput output;
    CLabScreen screen(options->nScreenWidth, options->nScreenHeight, Seed(options->strMachineId));
    int status = 0;
    if (options->bTeacher) {
        CLabTeacher teacher(*options, output, screen);
        status = Serve(teacher, output, [&](const std::vector<std::string>& words, const std::string& line) {
            return teacher.Command(words, line);
        });
    } else {
        CLabStudent student(*options, output, screen);
        status = Serve(student, output, [&](const std::vector<std::string>& words, const std::string&) {
            return student.Command(words);
        });
    }
    GetOrluneLogger()->StopFileLogging();
    output.Line("bye");
    GetOrluneLogger()->StopConsoleLogging();
    return status;
}
