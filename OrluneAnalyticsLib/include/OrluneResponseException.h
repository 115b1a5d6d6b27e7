#pragma once

#include <exception>
#include <string>

// Why a hit was refused before sending, or why the collection service did
// not accept it: one message text, given when the exception is made.
class response_exception : public std::exception {
public:
    explicit response_exception(std::string message) : m_strMessage(std::move(message)) {}

    const char* what() const noexcept override { return m_strMessage.c_str(); }

private:
    std::string m_strMessage;
};
