#pragma once

// What each startup type of the student application does, as an
// administrator and the students read it. The installer's options page, the
// student's preferences and the package's configuration questions
// (debian/orlune-student.templates) all say it in these words.
namespace orlune::startup_type_texts {

// Type 0: kept running from every login on.
inline constexpr const char* kAlwaysLabel = "Start at every login and keep running";
inline constexpr const char* kAlwaysText =
    "The application starts at every login, and again if it ends; students cannot quit it.";
// Type 1.
inline constexpr const char* kAtLoginLabel = "Start at login";
inline constexpr const char* kAtLoginText = "The application starts when a student logs in; students can quit it.";
// Type 2.
inline constexpr const char* kManualLabel = "Start manually";
inline constexpr const char* kManualText = "Students start and quit the application themselves.";

}  // namespace orlune::startup_type_texts
