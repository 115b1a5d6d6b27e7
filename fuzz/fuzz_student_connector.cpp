// Feeds arbitrary messages to the student's classroom connector the way its
// MCS node hands them over: each input is a run of framed messages, each
// preceded by one byte that says whether it comes bare (as an indication)
// or inside channel data from the teacher. A marker then goes through the
// same queue, and the input counts as handled once the marker reached the
// controller. Addresses of demo and showcase starts are put on loopback and
// every port to 0, so that nothing the fuzzer makes leaves the machine or
// touches a fixed port.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "DisplaySynthetic.h"
#include "FuzzMessageInput.h"
#include "IOrluneClassroomEvents.h"
#include "OrluneEventMCSSendData.h"
#include "OrluneFakeDataRequest.h"
#include "OrluneMessageLockKeyboard.h"
#include "OrluneStudentClassConnectorManager.h"
#include "PlatformBackends.h"

namespace {

// Counts the markers that reached the controller.
class CMarkerSink : public IOrluneClassroomEvents {
public:
    bool OnDiscoveryMessageReceived(const std::shared_ptr<COrluneMessageBase>&) override { return true; }
    bool OnClassroomMessageReceived(const std::shared_ptr<COrluneMessageBase>& message) override {
        if (message && message->GetMsgType() == orlune::eLockKeyboard && message.get() == m_pMarker) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_bSeen = true;
            m_changed.notify_all();
        }
        return true;
    }
    void Expect(const COrluneMessageBase* marker) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_pMarker = marker;
        m_bSeen = false;
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_bSeen; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    const COrluneMessageBase* m_pMarker = nullptr;
    bool m_bSeen = false;
};

std::shared_ptr<COrluneMessageBase> InChannelData(const std::shared_ptr<COrluneMessageBase>& message) {
    auto data = std::make_shared<COrluneEventMCSSendData>();
    data->m_nSenderId = 1001;
    data->m_nChannelId = 1002;
    data->m_spDataMessage = message;
    return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool screen = [] {
        auto synthetic = std::make_shared<Platform::DisplaySynthetic>();
        synthetic->AddDisplay(1, 0, 0, 128, 64, true);
        Platform::InstallBackends(synthetic, synthetic);
        return true;
    }();
    (void)screen;
    auto provider = std::make_shared<COrluneFakeStudentData>();
    auto sink = std::make_shared<CMarkerSink>();
    auto connector = std::make_shared<COrluneStudentClassConnectorManager>(provider);
    connector->Advise(sink);

    const std::vector<std::uint8_t> bytes(data, data + size);
    std::size_t offset = 0;
    while (offset + 1 + COrluneMessageBase::GetSize() <= size) {
        const bool nested = (bytes[offset] & 1) != 0;
        ++offset;
        std::shared_ptr<COrluneMessageBase> message;
        if (!orlune::fuzz::TakeMessage(bytes, offset, message)) {
            break;
        }
        if (!message) {
            continue;
        }
        connector->OnIndicationEvent(nested ? InChannelData(message) : message);
    }
    auto marker = std::make_shared<COrluneMessageLockKeyboard>();
    sink->Expect(marker.get());
    connector->OnIndicationEvent(InChannelData(marker));
    sink->Wait();
    connector.reset();
    return 0;
}
