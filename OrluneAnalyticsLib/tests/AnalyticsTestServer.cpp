#include "AnalyticsTestServer.h"

#include <boost/asio/post.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <type_traits>
#include <utility>

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using TlsStream = asio::ssl::stream<tcp::socket>;

namespace {

template <class Stream>
class CSession : public std::enable_shared_from_this<CSession<Stream>> {
public:
    CSession(Stream stream, CAnalyticsTestServer& server) : m_stream(std::move(stream)), m_server(server) {}

    void Start() {
        auto self = this->shared_from_this();
        if constexpr (std::is_same_v<Stream, TlsStream>) {
            m_stream.async_handshake(asio::ssl::stream_base::server, [self](boost::system::error_code ec) {
                if (!ec) {
                    self->Read();
                }
            });
        } else {
            Read();
        }
    }

private:
    void Read() {
        auto self = this->shared_from_this();
        http::async_read(m_stream, m_buffer, m_request, [self](boost::system::error_code ec, std::size_t) {
            if (ec) {
                return;
            }
            CRecordedRequest request{std::string(self->m_request.method_string()),
                                     std::string(self->m_request.target()),
                                     std::string(self->m_request[http::field::content_type]), self->m_request.body()};
            auto executor = self->m_stream.get_executor();
            self->m_server.OnRequest(std::move(request), [self, executor](unsigned status, const std::string& reason) {
                asio::post(executor, [self, status, reason] { self->Write(status, reason); });
            });
        });
    }

    void Write(unsigned status, const std::string& reason) {
        m_response.result(status);
        m_response.reason(reason);
        m_response.version(11);
        m_response.keep_alive(false);
        m_response.prepare_payload();
        auto self = this->shared_from_this();
        http::async_write(m_stream, m_response, [self](boost::system::error_code, std::size_t) {
            boost::system::error_code ignored;
            boost::beast::get_lowest_layer(self->m_stream).shutdown(tcp::socket::shutdown_send, ignored);
        });
    }

    Stream m_stream;
    CAnalyticsTestServer& m_server;
    boost::beast::flat_buffer m_buffer;
    http::request<http::string_body> m_request;
    http::response<http::string_body> m_response;
};

}  // namespace

CAnalyticsTestServer::CAnalyticsTestServer(std::optional<CAnalyticsTestCertificate> certificate)
    : m_bTls(certificate.has_value()) {
    if (certificate) {
        m_sslContext.use_certificate_chain(asio::buffer(certificate->m_strCertificatePem));
        m_sslContext.use_private_key(asio::buffer(certificate->m_strKeyPem), asio::ssl::context::pem);
    }
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    m_acceptor.open(endpoint.protocol());
    m_acceptor.set_option(tcp::acceptor::reuse_address(true));
    m_acceptor.bind(endpoint);
    m_acceptor.listen();
    Accept();
    m_thread = std::thread([this] { m_ioContext.run(); });
}

CAnalyticsTestServer::~CAnalyticsTestServer() {
    m_ioContext.stop();
    m_thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vecHeld.clear();
}

std::string CAnalyticsTestServer::GetBaseUri() const {
    return std::string(m_bTls ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(m_acceptor.local_endpoint().port());
}

void CAnalyticsTestServer::SetAnswer(unsigned status, std::string reason) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nStatus = status;
    m_strReason = std::move(reason);
}

void CAnalyticsTestServer::SetHolding(bool bHolding) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bHolding = bHolding;
}

void CAnalyticsTestServer::ReleaseHeld() {
    std::vector<Answer> vecHeld;
    unsigned nStatus = 0;
    std::string strReason;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        vecHeld.swap(m_vecHeld);
        m_nAnswers += vecHeld.size();
        nStatus = m_nStatus;
        strReason = m_strReason;
    }
    for (auto& answer : vecHeld) {
        answer(nStatus, strReason);
    }
}

bool CAnalyticsTestServer::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cvChanged.wait_for(lock, timeout, [&] { return m_vecRequests.size() >= count; });
}

std::vector<CRecordedRequest> CAnalyticsTestServer::GetRequests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecRequests;
}

std::size_t CAnalyticsTestServer::GetAnswerCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nAnswers;
}

void CAnalyticsTestServer::OnRequest(CRecordedRequest request, Answer answer) {
    unsigned nStatus = 0;
    std::string strReason;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecRequests.push_back(std::move(request));
        m_cvChanged.notify_all();
        if (m_bHolding) {
            m_vecHeld.push_back(std::move(answer));
            return;
        }
        ++m_nAnswers;
        nStatus = m_nStatus;
        strReason = m_strReason;
    }
    answer(nStatus, strReason);
}

void CAnalyticsTestServer::Accept() {
    m_acceptor.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
        if (ec) {
            return;
        }
        if (m_bTls) {
            std::make_shared<CSession<TlsStream>>(TlsStream(std::move(socket), m_sslContext), *this)->Start();
        } else {
            std::make_shared<CSession<tcp::socket>>(std::move(socket), *this)->Start();
        }
        Accept();
    });
}
