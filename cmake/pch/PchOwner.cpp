// Compiled only so that the build makes the libraries' shared precompiled
// header (cmake/OrlunePch.cmake).
