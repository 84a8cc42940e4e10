// ClippingNameSources: what name derivation (PasteboardContents::mayDeriveNameAndDo) reads
// besides the clipping: the settings that switch each source off, the loader of web page titles,
// and the decoder of rich text (for links written as rich text). The caller owns all of them;
// they must outlive every derivation started with them.
#pragma once

#include "app/model/RichTextDecoder.h"

namespace Quillbox {

class UserDefaults;
class WebPageTitleLoader;

struct ClippingNameSources {
    const UserDefaults& defaults;
    WebPageTitleLoader& pageTitles;
    RichTextDecoder decoder = {};
};

}  // namespace Quillbox
