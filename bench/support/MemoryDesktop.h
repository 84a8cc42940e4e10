// MemoryDesktop: the in-memory platform a benchmark runs the core controller on (virtual clock,
// settings, the application in front, alerts, sounds, clipboard), and the controller's environment
// over it for a store file. The members outlive any controller built from environment().
#pragma once

#include <string>

#include "app/capture/CopyPasteController.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/memory/ManualRunLoop.h"
#include "platform/memory/MemoryAlertPresenter.h"
#include "platform/memory/MemoryPasteboard.h"
#include "platform/memory/MemorySoundPlayer.h"
#include "platform/memory/MemoryWorkspace.h"

namespace QuillboxBench {

struct MemoryDesktop {
    // A store that fails to open ends the benchmark's setup instead of the process.
    Quillbox::CopyPasteController::Environment environment(const std::string& storePath) {
        return {runLoop, defaults,   workspace, notifications, alerts,
                sounds,  pasteboard, storePath, [](int) {}};
    }

    Quillbox::ManualRunLoop runLoop;
    Quillbox::UserDefaults defaults;
    Quillbox::MemoryWorkspace workspace;
    Quillbox::NotificationCenter notifications;
    Quillbox::MemoryAlertPresenter alerts;
    Quillbox::MemorySoundPlayer sounds;
    Quillbox::MemoryPasteboard pasteboard{"general"};
};

}  // namespace QuillboxBench
