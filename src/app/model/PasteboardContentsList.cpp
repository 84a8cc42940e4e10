/*
 * Reads and writes a user list's stored attributes, giving plain defaults when a value is absent,
 * and returns the clippings filed in it.
 */
#include "app/model/PasteboardContentsList.h"

#include "app/model/PasteboardContents.h"
#include "app/model/PasteboardModel.h"

namespace Quillbox {

using List = PasteboardContentsList;

std::shared_ptr<List> List::createWithName(const std::string& name, const ByteArray& icon,
                                           ObjectContext& context, Date now) {
    auto list = context.insert<List>(EntityName::kList);
    list->setCreationDate(now);
    list->setName(name);
    list->setIcon(icon);
    return list;
}

std::string List::name() {
    const Value& name = value("name");
    // A nil or non-string name reads as the empty string, so callers never need to test for
    // absence.
    return name.isString() ? name.asString() : std::string();
}

ByteArray List::icon() {
    const Value& icon = value("icon");
    return icon.isBinary() ? icon.asBinary() : ByteArray();
}

std::optional<Date> List::creationDate() {
    const Value& date = value("creationDate");
    // A nil date means the list was stored without one; any other value is read as a date.
    return date.isNil() ? std::nullopt : std::optional(date.asDate());
}

std::optional<std::string> List::keyEquivalent() {
    const Value& key = value("keyEquivalent");
    return key.isNil() ? std::nullopt : std::optional(key.asString());
}

void List::setKeyEquivalent(const std::optional<std::string>& key) {
    // Passing nullopt stores nil, which keyEquivalent() then reads back as no key.
    setValue("keyEquivalent", key ? Value(*key) : Value());
}

std::vector<std::shared_ptr<PasteboardContents>> List::entries() {
    return objectsAs<PasteboardContents>("entries");
}

}  // namespace Quillbox
