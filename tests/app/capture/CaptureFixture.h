// The capture side of the program on the in-memory platform: a core controller over a store in a
// temporary folder, the general pasteboard, a workspace of running applications, and a virtual
// clock. Helpers copy as other applications do, let time pass, and restart the program.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/capture/AppDelegate.h"
#include "app/capture/CopyPasteController.h"
#include "app/capture/PasteboardContentsQueueObserver.h"
#include "app/model/ClippingStoreFixture.h"
#include "app/model/PasteboardContentsApp.h"
#include "app/model/PasteboardContentsList.h"
#include "app/model/PasteboardModel.h"
#include "app/model/PasteboardTypes.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/memory/ManualRunLoop.h"
#include "platform/memory/MemoryAlertPresenter.h"
#include "platform/memory/MemoryPasteboard.h"
#include "platform/memory/MemorySoundPlayer.h"
#include "platform/memory/MemoryWorkspace.h"
#include "store/Key.h"
#include "tern/sqlite/TemporaryFolder.h"

namespace Quillbox::Testing {

// Records the history controller's observer calls as words.
class RecordingObserver final : public PasteboardContentsQueueObserver {
  public:
    void actionBeforeAddingApplication(const std::shared_ptr<PasteboardContentsApp>&) override {
        calls.push_back("application");
    }
    void actionBeforeAddingContentsFromPasteboard(const ContentsPtr&) override {
        calls.push_back("before adding");
    }
    void actionAfterAddingContentsFromPasteboard(const ContentsPtr&) override {
        calls.push_back("added");
    }
    void actionOnUpdatingContents(const ContentsPtr&) override { calls.push_back("updated"); }
    void actionOnDuplicatedContents(const ContentsPtr& contents) override {
        calls.push_back("duplicate");
        duplicate = contents;
    }
    void actionOnBlacklistedContents(const ContentsPtr& contents) override {
        calls.push_back(contents ? "excluded read" : "excluded");
    }
    void actionOnExternallyRejectedContents(const ContentsPtr&) override {
        calls.push_back("rejected");
    }

    std::vector<std::string> calls;
    ContentsPtr duplicate;
};

class CaptureFixture : public ::testing::Test {
  protected:
    static constexpr char kText[] = "public.utf8-plain-text";
    static constexpr double kTick = CopyPasteController::kPollInterval;

    CaptureFixture() {
        AppDelegate::registerFactoryDefaults(defaults);
        workspace.setRunningApplications({
            {"Text Editor", "org.example.Editor", {}, 101, true},
            {"Web Browser", "org.example.Browser", {}, 102, false},
        });
    }
    ~CaptureFixture() override { quit(); }

    std::string storePath() const { return folder.file("data/Quillbox/Quillbox.storedata"); }

    // Starts the program: the core controller's setup, and one tick so that the application in
    // front is known.
    void launch() {
        controller = std::make_unique<CopyPasteController>(CopyPasteController::Environment{
            runLoop, defaults, workspace, notifications, alerts, sounds, pasteboard, storePath(),
            [](int) { FAIL() << "the store did not open"; }, http, announcesChanges});
        ASSERT_TRUE(controller->setup());
        controller->queue()->addObserver(&observer);
        runLoop.advance(kTick);
    }
    void quit() {
        if (!controller) {
            return;
        }
        if (auto* queue = controller->queue()) {
            queue->removeObserver(&observer);
        }
        controller->finish();
        controller.reset();
        runLoop.runPending();
    }
    void relaunch() {
        quit();
        launch();
    }

    PasteboardContentsQueue& queue() { return *controller->queue(); }
    ObjectContext& context() { return *controller->coreData()->managedObjectContext(); }

    // Another application copies: it comes to the front, writes, and the next tick sees it.
    void copyFrom(std::int64_t processIdentifier, std::vector<PasteboardItem> items) {
        workspace.setFrontmostApplication(processIdentifier);
        runLoop.advance(kTick);
        pasteboard.writeItems(std::move(items));
        runLoop.advance(kTick);
    }
    void copyText(const std::string& text, std::int64_t processIdentifier = 101) {
        copyFrom(processIdentifier, {pasteboardItem({{kText, text}})});
    }
    // Lets every re-read end.
    void settle() { runLoop.advance(2); }

    // The stored texts, newest first.
    std::vector<std::string> storedTexts() {
        std::vector<std::string> texts;
        auto all = context().fetch<PasteboardContents>(
            {.entityName = EntityName::kContents,
             .sortDescriptors = {{.keyPath = "creationDate", .ascending = false}}});
        for (const auto& contents : all) {
            texts.push_back(contents->itemsWrapper()->string().value_or("?"));
        }
        return texts;
    }
    std::shared_ptr<PasteboardContents> storedText(const std::string& text) {
        auto found = context().fetch<PasteboardContents>(
            {.entityName = EntityName::kContents, .predicate = Key("itemsWrapper.string") == text});
        return found.empty() ? nullptr : found.front();
    }

    TernTest::TemporaryFolder folder;
    ManualRunLoop runLoop;
    UserDefaults defaults;
    MemoryWorkspace workspace;
    NotificationCenter notifications;
    MemoryAlertPresenter alerts{&defaults};
    MemorySoundPlayer sounds;
    MemoryPasteboard pasteboard{"general"};
    // The HTTP client the program loads link titles with; none by default.
    HttpClient* http = nullptr;
    // Whether the test polls at once on every pasteboard change, as the desktop does (the poll
    // timer then runs on demand).
    bool announcesChanges = false;
    RecordingObserver observer;
    std::unique_ptr<CopyPasteController> controller;
};

}  // namespace Quillbox::Testing
