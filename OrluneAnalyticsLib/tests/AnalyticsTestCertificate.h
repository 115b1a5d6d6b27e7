#pragma once

#include <string>

// A self-signed certificate for 127.0.0.1 (subject alternative name
// IP:127.0.0.1) with its private key, both PEM, made anew on each call.
// Empty texts when OpenSSL failed.
struct CAnalyticsTestCertificate {
    std::string m_strCertificatePem;
    std::string m_strKeyPem;
};

CAnalyticsTestCertificate MakeLoopbackCertificate();
