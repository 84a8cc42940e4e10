/*
 * Answers the Zs question for non-ASCII characters through ICU's tables.
 */
#include "tern/text/CharacterSets.h"

#include <unicode/uchar.h>

namespace Tern {

bool isSpaceSeparator(char32_t character) {
    return u_charType(static_cast<UChar32>(character)) == U_SPACE_SEPARATOR;
}

}  // namespace Tern
