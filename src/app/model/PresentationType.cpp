/*
 * Decides how a clipping is presented from its kind bits, in two forms that must agree.
 * presentationTypeOfKinds applies an ordered list of bit tests, and the first one that holds
 * decides. makeCondition builds, for each type, a KindsCondition that is true exactly when that
 * list reaches that type, so stored clippings can be filtered by type.
 * kindsConditionOfPresentationType keeps each condition in a static. Changing the order of the
 * rules in one function needs the same change in the other.
 */
#include "app/model/PresentationType.h"

#include "app/model/ContentKinds.h"
#include "tern/Assert.h"

namespace Quillbox {
namespace {

using namespace ContentKind;

// The first rule that applies decides. Office applications put text, an image of it and their own
// data object on the clipboard: that is text, not an image.
constexpr std::uint64_t kOfficeText = kText | kImage | kMicrosoftDataObject;

// C::test(mask, value) is used as "kinds & mask equals value", matching the bit checks in
// presentationTypeOfKinds. Each case negates the rules that come before it.
KindsCondition makeCondition(PresentationType contentType) {
    using C = KindsCondition;
    const C officeText = C::test(kOfficeText, kOfficeText);
    const C imageWithoutIcon = C::test(kImage | kIcon, kImage);
    const auto neitherOfficeTextNorImage = [&](C rest) {
        return C::allOf({C::negation(officeText), C::negation(imageWithoutIcon), std::move(rest)});
    };
    switch (contentType) {
        case PresentationType::Text:
            // Text is either the office rule, or the sixth rule reached after the rules for image
            // without icon, file, icon image and link have all failed. That second path means
            // kText is the only one of those four bits that is set.
            return C::anyOf(
                {officeText, C::allOf({C::negation(imageWithoutIcon),
                                       C::test(kText | kImage | kLink | kFileURL, kText)})});
        case PresentationType::Image:
            // An image either has no icon bit, or carries an icon with no file URL, or is only a
            // quasi-image. The quasi-image path requires that no text, image, link or file-URL bit
            // is set.
            return C::allOf({C::negation(officeText),
                             C::anyOf({imageWithoutIcon, C::test(kImage | kFileURL, kImage),
                                       C::test(kText | kImage | kQuasiImage | kLink | kFileURL,
                                               kQuasiImage)})});
        case PresentationType::File:
            // For example, kinds kImage|kIcon|kFileURL fails the image-without-icon test because
            // of the icon bit, so it is a file.
            return neitherOfficeTextNorImage(C::test(kFileURL, kFileURL));
        case PresentationType::Link:
            return neitherOfficeTextNorImage(C::test(kImage | kLink | kFileURL, kLink));
        case PresentationType::OtherTypes:
            break;
    }
    // Other types have none of the five presentation bits and are not office text.
    return neitherOfficeTextNorImage(C::test(kText | kImage | kQuasiImage | kLink | kFileURL, 0));
}

}  // namespace

PresentationType presentationTypeOfKinds(std::uint64_t kinds) {
    // For example, kText|kImage|kMicrosoftDataObject is text, even though it is also an image
    // without an icon.
    if ((kinds & kOfficeText) == kOfficeText) {
        return PresentationType::Text;
    }
    if ((kinds & (kImage | kIcon)) == kImage) {
        return PresentationType::Image;
    }
    if ((kinds & kFileURL) != 0) {
        return PresentationType::File;
    }
    // Only an image that also carries the icon bit reaches this point, and it has no file URL.
    if ((kinds & kImage) != 0) {  // an icon image
        return PresentationType::Image;
    }
    if ((kinds & kLink) != 0) {
        return PresentationType::Link;
    }
    if ((kinds & kText) != 0) {
        return PresentationType::Text;
    }
    if ((kinds & kQuasiImage) != 0) {
        return PresentationType::Image;
    }
    return PresentationType::OtherTypes;
}

const KindsCondition& kindsConditionOfPresentationType(PresentationType contentType) {
    // All five conditions are built on the first call, whichever type is asked for, because
    // control passes through each declaration.
    static const KindsCondition text = makeCondition(PresentationType::Text);
    static const KindsCondition image = makeCondition(PresentationType::Image);
    static const KindsCondition file = makeCondition(PresentationType::File);
    static const KindsCondition link = makeCondition(PresentationType::Link);
    static const KindsCondition other = makeCondition(PresentationType::OtherTypes);
    switch (contentType) {
        case PresentationType::Text:
            return text;
        case PresentationType::Image:
            return image;
        case PresentationType::File:
            return file;
        case PresentationType::Link:
            return link;
        case PresentationType::OtherTypes:
            break;
    }
    using enum PresentationType;
    // Reached only for OtherTypes or for a value outside the enumeration. The assertion aborts in
    // the second case.
    TERN_ASSERT(contentType == OtherTypes && "Unrecognized content type",
                "Clipboard/Clipping/Apple/PasteboardContentsPresentationType");
    return other;
}

}  // namespace Quillbox
