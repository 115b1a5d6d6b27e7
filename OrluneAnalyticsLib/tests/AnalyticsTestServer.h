#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AnalyticsTestCertificate.h"

// What the server saw of one request.
struct CRecordedRequest {
    std::string m_strMethod;
    std::string m_strTarget;
    std::string m_strContentType;
    std::string m_strBody;
};

// A stand-in collection service on 127.0.0.1 (ephemeral port), plain HTTP
// or, with a certificate, HTTPS. It records every request and answers each
// with the status and reason set, one request per connection. While holding,
// answers wait until ReleaseHeld; requests still held when the server goes
// are dropped with their connections.
class CAnalyticsTestServer {
public:
    explicit CAnalyticsTestServer(std::optional<CAnalyticsTestCertificate> certificate = std::nullopt);
    ~CAnalyticsTestServer();

    CAnalyticsTestServer(const CAnalyticsTestServer&) = delete;
    CAnalyticsTestServer& operator=(const CAnalyticsTestServer&) = delete;

    // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>".
    std::string GetBaseUri() const;
    void SetAnswer(unsigned status, std::string reason);
    void SetHolding(bool bHolding);
    // Answers every held request now.
    void ReleaseHeld();

    // True once at least count requests arrived.
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(120));
    std::vector<CRecordedRequest> GetRequests() const;
    // Answers handed to their connections so far (held ones not counted).
    std::size_t GetAnswerCount() const;

    // Used by the server's connections.
    using Answer = std::function<void(unsigned, const std::string&)>;
    void OnRequest(CRecordedRequest request, Answer answer);

private:
    void Accept();

    mutable std::mutex m_mutex;
    std::condition_variable m_cvChanged;
    std::vector<CRecordedRequest> m_vecRequests;
    std::vector<Answer> m_vecHeld;
    std::size_t m_nAnswers = 0;
    unsigned m_nStatus = 200;
    std::string m_strReason = "OK";
    bool m_bHolding = false;

    bool m_bTls = false;
    boost::asio::io_context m_ioContext;
    boost::asio::ssl::context m_sslContext{boost::asio::ssl::context::tls_server};
    boost::asio::ip::tcp::acceptor m_acceptor{m_ioContext};
    std::thread m_thread;
};
