#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "MessageTestSupport.h"
#include "OrluneMessageBlankScreenText.h"
#include "OrluneMessageControl.h"
#include "OrluneMessageFactory.h"
#include "OrluneMessageRemoteControlHookCommand.h"
#include "OrluneMessageRemoteControlStart.h"
#include "OrluneMessageShowcaseStart.h"

namespace {

using orlune::test::As;
using orlune::test::SaveToBytes;
using orlune::test::ToHex;

// An enumeration field that travels as a DWORD, read and written as the
// number it holds.
struct DwordEnumField {
    orlune::MessageType type;
    const char* name;
    std::function<void(COrluneMessageBase&, std::uint32_t)> set;
    std::function<std::uint32_t(COrluneMessageBase&)> get;
};

template <class Message, auto member>
DwordEnumField FieldOf(orlune::MessageType type, const char* name) {
    return {type, name,
            [](COrluneMessageBase& message, std::uint32_t value) {
                auto& field = dynamic_cast<Message&>(message).*member;
                field = static_cast<std::remove_reference_t<decltype(field)>>(value);
            },
            [](COrluneMessageBase& message) {
                return static_cast<std::uint32_t>(dynamic_cast<Message&>(message).*member);
            }};
}

const std::vector<DwordEnumField>& Fields() {
    static const std::vector<DwordEnumField> fields = {
        FieldOf<COrluneMessageBlankScreenText, &COrluneMessageBlankScreenText::m_eTextAlign>(orlune::eBlankScreenText,
                                                                                             "m_eTextAlign"),
        FieldOf<COrluneMessageShowcaseStart, &COrluneMessageShowcaseStart::m_eDisplayOption>(orlune::eShowcaseStart,
                                                                                             "m_eDisplayOption"),
        FieldOf<COrluneMessageRemoteControlStart, &COrluneMessageRemoteControlStart::m_eDisplayOption>(
            orlune::eRemoteControlStart, "m_eDisplayOption"),
        FieldOf<COrluneMessageRemoteControlHookCommand, &COrluneMessageRemoteControlHookCommand::m_eCommandType>(
            orlune::eRemoteControlHookCommand, "m_eCommandType"),
        FieldOf<COrluneMessageControl, &COrluneMessageControl::m_eControlCommand>(orlune::eControl,
                                                                                  "m_eControlCommand"),
    };
    return fields;
}

// Every DWORD a peer may send, not only the named values, comes back from a
// load and a save as it arrived.
TEST(DwordEnumFieldTest, EveryValueOnTheWireIsResavedByteForByte) {
    const std::uint32_t values[] = {0, 1, 2, 0x7F, 0x80, 0x100, 0x80000000u, 0xFFFFFFFFu};
    for (const DwordEnumField& field : Fields()) {
        SCOPED_TRACE(std::to_string(field.type) + " " + field.name);
        // The field's place: the first byte that differs between 0 and 1
        // (the low byte: DWORDs travel least significant byte first).
        const auto sample = orlune::test::MakeSampleMessage(field.type);
        ASSERT_TRUE(sample);
        field.set(*sample, 0);
        const std::vector<std::uint8_t> zero = SaveToBytes(*sample);
        field.set(*sample, 1);
        const std::vector<std::uint8_t> one = SaveToBytes(*sample);
        ASSERT_EQ(zero.size(), one.size());
        std::size_t offset = 0;
        while (offset < zero.size() && zero[offset] == one[offset]) {
            ++offset;
        }
        ASSERT_LE(offset + 4, zero.size());

        for (const std::uint32_t value : values) {
            SCOPED_TRACE(value);
            std::vector<std::uint8_t> wire = zero;
            for (std::size_t i = 0; i < 4; ++i) {
                wire[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
            }
            const auto loaded = COrluneMessageFactory::CreateMessage(wire, static_cast<std::uint32_t>(wire.size()));
            ASSERT_TRUE(loaded);
            EXPECT_EQ(field.get(*loaded), value);
            EXPECT_EQ(ToHex(SaveToBytes(*loaded)), ToHex(wire));
        }
    }
}

}  // namespace
