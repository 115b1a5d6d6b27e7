// The TCP socket's send queue on its own: how it cuts batches, what it
// counts against its bound, and how a failed connection refuses entries.

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "OrluneTCPSendQueue.h"
#include "OrluneTestStorage.h"

namespace {

using Queue = COrluneTCPSendQueue;

Queue::Entry MakeEntry(std::size_t size, std::uint8_t value = 1, std::uint32_t timeout = 0) {
    const auto storage = OrluneTestStorage(std::vector<std::uint8_t>(size, value));
    return Queue::Entry{storage, timeout, static_cast<std::uint32_t>(size)};
}

Queue::PushResult Push(Queue& queue, Queue::Entry entry) {
    bool startWrite = false;
    std::uint64_t queued = 0;
    return queue.PushBack(std::move(entry), startWrite, queued);
}

struct BatchCase {
    const char* m_pName;
    std::vector<std::size_t> m_vecSizes;
    // How many storages each batch takes, in order.
    std::vector<std::size_t> m_vecBatches;
};

class TcpSendQueueBatches : public ::testing::TestWithParam<BatchCase> {};

TEST_P(TcpSendQueueBatches, CutAtAThousandStoragesOrAMegabyteWithALargeStorageAlone) {
    const BatchCase& param = GetParam();
    Queue queue;
    for (const std::size_t size : param.m_vecSizes) {
        ASSERT_EQ(Push(queue, MakeEntry(size)), Queue::PushResult::eQueued);
    }
    std::vector<std::size_t> batches;
    Queue::Batch batch;
    while (queue.GetBatch(batch)) {
        batches.push_back(batch.m_vecEntries.size());
        queue.Release(batch);
        batch = Queue::Batch();
    }
    EXPECT_EQ(batches, param.m_vecBatches);
    EXPECT_EQ(queue.GetQueuedBytes(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, TcpSendQueueBatches,
    ::testing::Values(BatchCase{"ThousandAndOneSmall", std::vector<std::size_t>(1025, 10), {1024, 1}},
                      BatchCase{"MegabyteInQuarters", std::vector<std::size_t>(5, 256 * 1024), {4, 1}},
                      BatchCase{"LargeAlone", {100, 2 * 1024 * 1024, 100}, {1, 1, 1}},
                      BatchCase{"LargeFirst", {2 * 1024 * 1024, 100, 100}, {1, 2}}),
    [](const auto& info) { return std::string(info.param.m_pName); });

TEST(TcpSendQueue, SmallStoragesAreCopiedSideBySideAndWrittenAsOneBuffer) {
    Queue queue;
    ASSERT_EQ(Push(queue, MakeEntry(2048, 1)), Queue::PushResult::eQueued);
    ASSERT_EQ(Push(queue, MakeEntry(3000, 2)), Queue::PushResult::eQueued);
    ASSERT_EQ(Push(queue, MakeEntry(10, 3)), Queue::PushResult::eQueued);
    Queue::Batch batch;
    ASSERT_TRUE(queue.GetBatch(batch));
    EXPECT_EQ(batch.m_vecCoalesced.size(), 2058u);
    batch.Gather();
    // The first small one, the large one from where it lies, the second
    // small one behind the first in the copy.
    ASSERT_EQ(batch.m_vecGather.size(), 3u);
    EXPECT_EQ(batch.m_vecGather[0].size(), 2048u);
    EXPECT_EQ(batch.m_vecGather[1].size(), 3000u);
    EXPECT_EQ(batch.m_vecGather[2].size(), 10u);
    EXPECT_EQ(static_cast<const std::uint8_t*>(batch.m_vecGather[2].data()), batch.m_vecCoalesced.data() + 2048);

    // Written part way into the second: the first is done, the rest is what
    // the next write takes.
    EXPECT_EQ(batch.Advance(2048 + 1000), 1u);
    batch.m_nDone = 1;
    batch.Gather();
    ASSERT_EQ(batch.m_vecGather.size(), 2u);
    EXPECT_EQ(batch.m_vecGather[0].size(), 2000u);
    EXPECT_EQ(batch.Advance(2010), 3u);
    queue.Release(batch);
}

TEST(TcpSendQueue, AReleasedBatchTakesTheNextOneWithNothingOfTheLastLeft) {
    // The write chain hands one batch from write to write, so the second
    // batch must start as a new one would: no entries, none done, no bytes
    // of the first in its copy.
    Queue queue;
    for (const std::uint8_t value : {1, 2, 3}) {
        ASSERT_EQ(Push(queue, MakeEntry(100, value)), Queue::PushResult::eQueued);
    }
    Queue::Batch batch;
    ASSERT_TRUE(queue.GetBatch(batch));
    batch.Gather();
    batch.m_nDone = batch.Advance(300);
    ASSERT_TRUE(batch.IsDone());
    queue.Release(batch);
    EXPECT_EQ(queue.GetQueuedBytes(), 0u);

    ASSERT_EQ(Push(queue, MakeEntry(40, 7)), Queue::PushResult::eQueued);
    ASSERT_EQ(Push(queue, MakeEntry(60, 9)), Queue::PushResult::eQueued);
    ASSERT_TRUE(queue.GetBatch(batch));
    ASSERT_EQ(batch.m_vecEntries.size(), 2u);
    EXPECT_EQ(batch.m_nDone, 0u);
    EXPECT_FALSE(batch.IsDone());
    std::vector<std::uint8_t> expected(40, 7);
    expected.insert(expected.end(), 60, 9);
    EXPECT_EQ(batch.m_vecCoalesced, expected);
    batch.Gather();
    ASSERT_EQ(batch.m_vecGather.size(), 1u);
    const auto* gathered = static_cast<const std::uint8_t*>(batch.m_vecGather[0].data());
    EXPECT_EQ(std::vector<std::uint8_t>(gathered, gathered + batch.m_vecGather[0].size()), expected);
    EXPECT_EQ(batch.Advance(100), 2u);
    queue.Release(batch);
    EXPECT_EQ(queue.GetQueuedBytes(), 0u);
    EXPECT_FALSE(queue.GetBatch(batch)) << "nothing queued: the chain ends";
}

TEST(TcpSendQueue, AnEntryThatWouldPassTheBoundIsRefusedAndFailsTheQueue) {
    Queue queue;
    queue.Limit(10000);
    bool startWrite = false;
    std::uint64_t queued = 0;
    ASSERT_EQ(queue.PushBack(MakeEntry(6000), startWrite, queued), Queue::PushResult::eQueued);
    EXPECT_TRUE(startWrite);
    ASSERT_EQ(queue.PushBack(MakeEntry(4000), startWrite, queued), Queue::PushResult::eQueued);
    EXPECT_FALSE(startWrite) << "the chain started by the first entry takes it up";
    EXPECT_EQ(queue.PushBack(MakeEntry(1), startWrite, queued), Queue::PushResult::eOverLimit);
    EXPECT_EQ(queued, 10000u);
    EXPECT_EQ(queue.GetQueuedBytes(), 10000u);

    EXPECT_EQ(queue.GetHeldAtRefusal(), 10000u);
    // The refusal failed the queue: of senders refused at once only that
    // one hears it first, every later one finds it failed.
    EXPECT_EQ(queue.PushBack(MakeEntry(1), startWrite, queued), Queue::PushResult::eFailed);
    EXPECT_FALSE(queue.Clear(true)) << "failed once, by the refusal";
    EXPECT_EQ(queue.GetQueuedBytes(), 0u);
    EXPECT_EQ(Push(queue, MakeEntry(1)), Queue::PushResult::eFailed);
    queue.Reset();
    EXPECT_EQ(Push(queue, MakeEntry(1)), Queue::PushResult::eQueued);
}

}  // namespace
