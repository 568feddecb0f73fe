// A core over a fake window and UI and the real graphics object on the
// recording table, in a scratch data folder, with a clock whose long sleeps
// wait for the test's go: loader threads can be held at a known point.
#pragma once

#include "testkit/engine/RecordingFakes.h"
#include "testkit/engine/GraphicsFakes.h"
#include "TestSupport.h"

#include "basic/NxPlatform.h"
#include "basic/NxTreeNode.h"
#include "core/NxCore.h"
#include "gl/NxGLGraphics.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace NxTest
{
// Each read moves time on by a millisecond; sleeps of 100 ms or more wait
// until Open (any thread may sleep).
class GateClock : public plat::IClockSource
{
public:
    bool ReadMonotonic(int64_t& riNanoseconds) override
    {
        riNanoseconds = m_iNow.fetch_add(1000000);
        return true;
    }
    uint64_t ReadTsc() override { return uint64_t(m_iNow.load()); }
    bool HasTsc() override { return true; }
    void SleepMilliseconds(uint32_t uMs) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_sleeps.push_back(uMs);
        m_changed.notify_all();
        if (uMs >= 100)
            m_changed.wait(lock, [this] { return m_bOpen; });
        m_iNow += int64_t(uMs) * 1000000;
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bOpen = true;
        m_changed.notify_all();
    }
    // True once a sleep of that length was asked for (waits 10 s at most).
    bool WaitForSleep(uint32_t uMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10),
                                  [&] { return std::count(m_sleeps.begin(), m_sleeps.end(), uMs) > 0; });
    }
    size_t CountSleeps(uint32_t uMs)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return size_t(std::count(m_sleeps.begin(), m_sleeps.end(), uMs));
    }

private:
    std::atomic<int64_t> m_iNow{1000000000};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<uint32_t> m_sleeps;
    bool m_bOpen = false;
};

// Entries the core's load-entry hook saw, from any thread.
class EntryRecorder
{
public:
    void OnEntry(Nx::TreeNode* pEntry)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back(pEntry->Name().c_str());
        m_changed.notify_all();
    }
    std::vector<std::string> Entries()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }
    // True once the entry was seen (waits 10 s at most).
    bool WaitFor(const std::string& sEntry)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(
            lock, std::chrono::seconds(10),
            [&] { return std::find(m_entries.begin(), m_entries.end(), sEntry) != m_entries.end(); });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_entries;
};

// Records the threads that load it; fails its loads on request.
class LoadWindow : public FakeWindow
{
public:
    LoadWindow() : FakeWindow(nullptr) {}
    bool Load(const Nx::TreeNode&) override
    {
        m_loads.push_back(Nx::GetThreadId());
        return m_bLoads;
    }
    std::vector<uint32_t> m_loads;
    bool m_bLoads = true;
};

class LoadUI : public FakeUI
{
public:
    explicit LoadUI(CallLog* pLog) : FakeUI(pLog) {}
    bool Load(const Nx::TreeNode&) override
    {
        m_loads.push_back(Nx::GetThreadId());
        return true;
    }
    std::vector<uint32_t> m_loads;
};

class RecordedGraphics : public Nx::GLGraphics
{
public:
    explicit RecordedGraphics(CallLog* pLog) : m_pLog(pLog) {}
    void ReleaseResources() override
    {
        m_pLog->Add("graphics.ReleaseResources");
        GLGraphics::ReleaseResources();
    }

private:
    CallLog* m_pLog;
};

class CoreLoadFixture : public testing::Test
{
protected:
    CoreLoadFixture() : m_source(m_clock), m_folder(m_dir.Path()), m_graphics(&m_log), m_ui(&m_log)
    {
        Nx::ResetClock();
        m_graphics.SetCapabilityLevel(1.0f);
        EXPECT_TRUE(m_graphics.Initialize());
        m_gl.rec.Clear();
    }
    ~CoreLoadFixture() override
    {
        m_pCore.reset();
        Nx::ResetClock();
    }
    void MakeCore(Nx::IGraphics* pGraphics)
    {
        m_pCore.reset(new Nx::Core(&m_window, pGraphics, nullptr, &m_ui));
        m_pCore->SetLoadEntryHook(fastdelegate::MakeDelegate(&m_entries, &EntryRecorder::OnEntry));
    }
    void MakeCore() { MakeCore(&m_graphics); }
    // A document written as text under the data folder.
    static void WriteDoc(const char* pcName, const char* pcText)
    {
        Nx::TreeNode doc;
        ASSERT_TRUE(doc.ReadText(pcText)) << pcText;
        doc.Name() = "Root";
        ASSERT_TRUE(doc.SaveByExtension(pcName));
    }
    static std::unique_ptr<Nx::TreeNode> Doc(const char* pcText)
    {
        std::unique_ptr<Nx::TreeNode> p(new Nx::TreeNode);
        EXPECT_TRUE(p->ReadText(pcText)) << pcText;
        return p;
    }
    static std::string Text(const Nx::TreeNode& node)
    {
        Nx::String s;
        node.WriteText(s, 0);
        return s.c_str();
    }

    GateClock m_clock;
    plat::ScopedClockSource m_source;
    TempDir m_dir;
    InDataFolder m_folder;
    LogCapture m_capture;
    NxTest::GlFixture m_gl;
    CallLog m_log;
    RecordedGraphics m_graphics;
    LoadWindow m_window;
    LoadUI m_ui;
    EntryRecorder m_entries;
    std::unique_ptr<Nx::Core> m_pCore;
};
} // namespace NxTest
