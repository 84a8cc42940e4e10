// The panel's list controllers over the capture side of the program on the in-memory platform:
// clippings are copied as other applications copy them (or made directly in the store), and the
// history shows the current display list.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/capture/CaptureFixture.h"
#include "app/model/PasteboardContentsItemsWrapper.h"
#include "app/ui/PanelControllers.h"

namespace Quillbox::Testing {

class ListsFixture : public CaptureFixture {
  protected:
    ListsFixture() { start(); }
    ~ListsFixture() override { panel.reset(); }

    void start() {
        launch();
        panel = std::make_unique<PanelControllers>(PanelControllers::Environment{
            .core = *controller,
            .defaults = defaults,
            .alerts = alerts,
            .runLoop = runLoop,
            .shortcutDisplayText = [](const KeyCodeAndModifiers& k) { return k.text(); }});
        panel->restore();
        // The sort controller starts watching the context one turn later.
        runLoop.runPending();
    }
    // Quits and starts again, as a restart of the program does.
    void restart() {
        panel.reset();
        quit();
        start();
    }

    // A text clipping made in the store directly, `seconds` after 1970, and saved.
    std::shared_ptr<PasteboardContents> addClipping(
        const std::string& text, double seconds,
        const std::shared_ptr<PasteboardContentsList>& list = nullptr,
        const std::optional<std::string>& name = std::nullopt) {
        auto clipping = PasteboardContents::createWithItems(
            {pasteboardItem({{kText, text}})}, context(), dateFromSecondsSince1970(seconds));
        clipping->setList(list);
        clipping->setName(name);
        context().save();
        return clipping;
    }
    std::shared_ptr<PasteboardContentsList> addList(const std::string& name) {
        auto list = panel->lists.createListNamed(name, {});
        context().save();
        return list;
    }

    // The texts the history shows, in order, once the run loop has loaded it (a search of one or
    // two letters finds its rows in slices).
    std::vector<std::string> shown() {
        runLoop.runPending();
        std::vector<std::string> texts;
        for (const auto& object : queue().allObjects()) {
            auto contents = std::static_pointer_cast<PasteboardContents>(object);
            texts.push_back(contents->itemsWrapper()->string().value_or("?"));
        }
        return texts;
    }
    void show(DisplayList* displayList) { panel->listButton.showList(displayList); }
    DisplayList* current() { return panel->displayLists.currentDisplayList(); }

    std::unique_ptr<PanelControllers> panel;
};

}  // namespace Quillbox::Testing
