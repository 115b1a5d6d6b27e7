#pragma once

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#ifndef ORLUNE_STUDENT_TEMPLATES
#error "ORLUNE_STUDENT_TEMPLATES names the student package's debconf templates"
#endif

namespace orlune::test {

// The choices of the student package's startup-type question, in the order
// of the startup types: each one's label and the sentence its description
// gives it (" Label: sentence"). Empty when the file holds no such question.
inline std::vector<std::pair<std::string, std::string>> DebconfStartupChoices() {
    std::ifstream file(ORLUNE_STUDENT_TEMPLATES);
    std::vector<std::pair<std::string, std::string>> choices;
    bool bInQuestion = false;
    std::string strLine;
    while (std::getline(file, strLine)) {
        if (strLine.rfind("Template: ", 0) == 0) {
            bInQuestion = strLine == "Template: orlune-student/startup-type";
            continue;
        }
        if (!bInQuestion)
            continue;
        static const std::string kChoices = "__Choices: ";
        if (strLine.rfind(kChoices, 0) == 0) {
            std::string strRest = strLine.substr(kChoices.size());
            for (std::size_t nAt = 0; nAt <= strRest.size();) {
                const std::size_t nEnd = std::min(strRest.find(", ", nAt), strRest.size());
                choices.emplace_back(strRest.substr(nAt, nEnd - nAt), std::string());
                nAt = nEnd + 2;
            }
            continue;
        }
        for (auto& [strLabel, strText] : choices) {
            const std::string strPrefix = " " + strLabel + ": ";
            if (strLine.rfind(strPrefix, 0) == 0)
                strText = strLine.substr(strPrefix.size());
        }
    }
    return choices;
}

}  // namespace orlune::test
