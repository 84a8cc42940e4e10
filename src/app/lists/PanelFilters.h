// PanelFilters: what the panel's three filter controls hold: the application pop-up's chosen
// application (none: any), the content pop-up's tag (a presentation type, 0: any) and the search
// field's text. Every display list the panel shows is loaded with them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Quillbox {

class PasteboardContentsApp;

struct PanelFilters {
    std::shared_ptr<PasteboardContentsApp> application;
    std::uint32_t contentType = 0;
    std::string searchText;
};

}  // namespace Quillbox
