// Property lists and keyed archives for the tests, built with libplist where the data is sound and
// byte by byte where it must be hostile (cycles, nesting that libplist itself could not write).
#pragma once

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Quillbox::Testing {

// Binary or XML bytes of a libplist tree, which it frees.
inline std::vector<std::uint8_t> plistBytes(plist_t root, bool binary = true) {
    char* bytes = nullptr;
    std::uint32_t length = 0;
    if (binary) {
        plist_to_bin(root, &bytes, &length);
    } else {
        plist_to_xml(root, &bytes, &length);
    }
    std::vector<std::uint8_t> result(bytes, bytes + length);
    std::free(bytes);
    plist_free(root);
    return result;
}

inline plist_t plistDict(std::initializer_list<std::pair<const char*, plist_t>> entries) {
    plist_t dict = plist_new_dict();
    for (const auto& [key, value] : entries) {
        plist_dict_set_item(dict, key, value);
    }
    return dict;
}

inline plist_t plistData(const std::vector<std::uint8_t>& bytes) {
    return plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A keyed archive in the making: objects are added and referred to by their UIDs.
class ArchiveBuilder {
  public:
    using UID = std::uint64_t;

    ArchiveBuilder() { objects_.push_back(plist_new_string("$null")); }
    ~ArchiveBuilder() {
        for (plist_t object : objects_) {
            plist_free(object);
        }
    }

    UID add(plist_t object) {
        objects_.push_back(object);
        return objects_.size() - 1;
    }
    UID string(const std::string& text) { return add(plist_new_string(text.c_str())); }
    UID classNamed(const std::string& name) {
        auto& uid = classes_[name];
        if (uid == 0) {
            plist_t classes = plist_new_array();
            plist_array_append_item(classes, plist_new_string(name.c_str()));
            uid = add(
                plistDict({{"$classname", plist_new_string(name.c_str())}, {"$classes", classes}}));
        }
        return uid;
    }
    // An object of `className` whose keys refer to the given objects.
    UID object(const std::string& className,
               std::initializer_list<std::pair<const char*, UID>> keys) {
        plist_t dict = plist_new_dict();
        plist_dict_set_item(dict, "$class", plist_new_uid(classNamed(className)));
        for (const auto& [key, uid] : keys) {
            plist_dict_set_item(dict, key, plist_new_uid(uid));
        }
        return add(dict);
    }
    // An object whose "NS.objects" (and, for a dictionary, "NS.keys") refer to the given objects.
    UID array(const std::vector<UID>& elements, const std::string& className = "NSArray") {
        return add(collection(className, nullptr, elements));
    }
    UID dictionary(const std::vector<std::pair<UID, UID>> entries,
                   const std::string& className = "NSDictionary") {
        std::vector<UID> keys, values;
        for (const auto& [key, value] : entries) {
            keys.push_back(key);
            values.push_back(value);
        }
        return add(collection(className, &keys, values));
    }

    // The archive with `root` as its "root".
    std::vector<std::uint8_t> bytes(UID root, bool binary = true) {
        plist_t objects = plist_new_array();
        for (plist_t object : objects_) {
            plist_array_append_item(objects, plist_copy(object));
        }
        return plistBytes(plistDict({{"$archiver", plist_new_string("NSKeyedArchiver")},
                                     {"$version", plist_new_uint(100000)},
                                     {"$top", plistDict({{"root", plist_new_uid(root)}})},
                                     {"$objects", objects}}),
                          binary);
    }

  private:
    plist_t collection(const std::string& className, const std::vector<UID>* keys,
                       const std::vector<UID>& values) {
        plist_t dict = plist_new_dict();
        plist_dict_set_item(dict, "$class", plist_new_uid(classNamed(className)));
        auto uids = [](const std::vector<UID>& list) {
            plist_t array = plist_new_array();
            for (UID uid : list) {
                plist_array_append_item(array, plist_new_uid(uid));
            }
            return array;
        };
        if (keys) {
            plist_dict_set_item(dict, "NS.keys", uids(*keys));
        }
        plist_dict_set_item(dict, "NS.objects", uids(values));
        return dict;
    }

    std::vector<plist_t> objects_;
    std::map<std::string, UID> classes_;
};

// The clipboard data of the video editor around a keyed archive.
inline std::vector<std::uint8_t> pasteboardData(const std::vector<std::uint8_t>& archive,
                                                bool binary = true) {
    return plistBytes(plistDict({{"ffpasteboardobject", plistData(archive)}}), binary);
}

// A binary property list written object by object, so that it can hold what no sound writer
// makes: references to any object, cycles included. References are 4 bytes, offsets 8.
class RawBinaryPlist {
  public:
    std::uint32_t add(std::string encoded) {
        objects_.push_back(std::move(encoded));
        return static_cast<std::uint32_t>(objects_.size() - 1);
    }
    static std::string array(const std::vector<std::uint32_t>& refs) {
        std::string out;
        if (refs.size() < 15) {
            out += static_cast<char>(0xA0 | refs.size());
        } else {
            out += static_cast<char>(0xAF);
            out += static_cast<char>(0x12);
            appendBigEndian(out, refs.size(), 4);
        }
        for (auto ref : refs) {
            appendBigEndian(out, ref, 4);
        }
        return out;
    }
    static std::string string(const std::string& ascii) {
        return static_cast<char>(0x50 | ascii.size()) + ascii;
    }

    std::vector<std::uint8_t> bytes(std::uint64_t top) const {
        std::string out = "bplist00";
        std::vector<std::uint64_t> offsets;
        for (const auto& object : objects_) {
            offsets.push_back(out.size());
            out += object;
        }
        const std::uint64_t tableOffset = out.size();
        for (auto offset : offsets) {
            appendBigEndian(out, offset, 8);
        }
        out += std::string(6, '\0');
        out += static_cast<char>(8);
        out += static_cast<char>(4);
        appendBigEndian(out, objects_.size(), 8);
        appendBigEndian(out, top, 8);
        appendBigEndian(out, tableOffset, 8);
        return {out.begin(), out.end()};
    }

  private:
    static void appendBigEndian(std::string& out, std::uint64_t value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i) {
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
        }
    }

    std::vector<std::string> objects_;
};

}  // namespace Quillbox::Testing
