/*
 * Checks a text against the URI-reference grammar of RFC 3986 without building anything.
 * isURIReference takes the scheme through uriScheme, then cuts the fragment and the query off the
 * end and checks each. It hands the rest to isHierarchicalPart, which passes an authority after
 * "//" to isAuthority and checks the path. consistsOf, which accepts percent escapes, and the
 * small character tests serve every stage. All work is on string_views of the input.
 */
#include "app/model/URLSyntax.h"

namespace Quillbox {
namespace {

bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isUnreserved(char c) {
    return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool isSubDelimiter(char c) {
    return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}

// Whether every character of `text` is unreserved, a sub-delimiter, one of `extra`, or part of a
// percent escape.
bool consistsOf(std::string_view text, std::string_view extra) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // An escape needs two more characters, so a "%" in one of the last two places fails:
            // "%4" at the end, or a lone "%".
            if (i + 2 >= text.size()) {
                return false;
            }
            if (!isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])) {
                return false;
            }
            i += 2;
        } else if (!isUnreserved(c) && !isSubDelimiter(c) &&
                   extra.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

bool isScheme(std::string_view text) {
    if (text.empty() || !isAlpha(text.front())) {
        return false;
    }
    for (char c : text) {
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

// IP-literal: "[" IPv6address / IPvFuture "]". IPv6 addresses are checked for their characters.
bool isIPLiteral(std::string_view host) {
    if (host.size() < 2 || host.front() != '[' || host.back() != ']') {
        return false;
    }
    const std::string_view inside = host.substr(1, host.size() - 2);
    // IPvFuture: "v", at least one hex digit before the dot (hence dot < 2 fails), and something
    // after it; "[v1.x]" passes.
    if (!inside.empty() && (inside.front() == 'v' || inside.front() == 'V')) {
        const auto dot = inside.find('.');
        if (dot == std::string_view::npos || dot < 2 || dot + 1 == inside.size()) {
            return false;
        }
        for (char c : inside.substr(1, dot - 1)) {
            if (!isHexDigit(c)) {
                return false;
            }
        }
        const std::string_view rest = inside.substr(dot + 1);
        return rest.find('%') == std::string_view::npos && consistsOf(rest, ":");
    }
    // Otherwise IPv6: at least one colon and only hex digits, colons and dots. The groups
    // themselves are not counted.
    if (inside.find(':') == std::string_view::npos) {
        return false;
    }
    for (char c : inside) {
        if (!isHexDigit(c) && c != ':' && c != '.') {
            return false;
        }
    }
    return true;
}

// authority = [ userinfo "@" ] host [ ":" port ]
bool isAuthority(std::string_view authority) {
    // The last "@" ends the user information. So "a@b@host" takes "a@b" as user info, and
    // consistsOf then rejects its first "@".
    const auto at = authority.rfind('@');
    if (at != std::string_view::npos) {
        if (!consistsOf(authority.substr(0, at), ":")) {
            return false;
        }
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    // A leading "[" must have a closing "]", and the whole bracketed part must be an IP literal.
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) {
            return false;
        }
        host = authority.substr(0, close + 1);
        if (!isIPLiteral(host)) {
            return false;
        }
    } else {
        // A registered name runs to the first colon; with none, the whole authority is the host.
        // An empty host passes.
        host = authority.substr(0, authority.find(':'));
        if (!consistsOf(host, "")) {
            return false;
        }
    }
    // Whatever follows the host must be empty or a port: a colon and digits, possibly none, so
    // "host:" passes.
    const std::string_view rest = authority.substr(host.size());
    if (rest.empty()) {
        return true;
    }
    if (rest.front() != ':') {
        return false;
    }
    for (char c : rest.substr(1)) {
        if (!isDigit(c)) {
            return false;
        }
    }
    return true;
}

// hier-part or relative-part: "//" authority path-abempty, or a path.
bool isHierarchicalPart(std::string_view part) {
    if (part.starts_with("//")) {
        part.remove_prefix(2);
        // The authority runs to the first "/". The path keeps that slash, and with no slash the
        // path is empty.
        const auto slash = part.find('/');
        if (!isAuthority(part.substr(0, slash))) {
            return false;
        }
        part = slash == std::string_view::npos ? std::string_view() : part.substr(slash);
    }
    return consistsOf(part, ":@/");
}

}  // namespace

std::optional<std::string_view> uriScheme(std::string_view text) {
    // The first of these four characters decides: in "a/b:c" the slash comes first, so there is no
    // scheme.
    const auto colon = text.find_first_of(":/?#");
    if (colon == std::string_view::npos || text[colon] != ':') {
        return std::nullopt;
    }
    const std::string_view scheme = text.substr(0, colon);
    if (!isScheme(scheme)) {
        return std::nullopt;
    }
    return scheme;
}

bool isURIReference(std::string_view text) {
    const auto scheme = uriScheme(text);
    std::string_view rest = scheme ? text.substr(scheme->size() + 1) : text;
    if (!scheme) {
        // A relative reference's first path segment can't hold a colon: it would read as a scheme.
        const auto end = rest.find_first_of("/?#");
        if (rest.substr(0, end).find(':') != std::string_view::npos) {
            return false;
        }
    }
    // The fragment is cut first, since "?" may stand inside it. The query is then whatever follows
    // the first "?" before the "#".
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
        if (!consistsOf(rest.substr(hash + 1), ":@/?")) {
            return false;
        }
        rest = rest.substr(0, hash);
    }
    if (const auto question = rest.find('?'); question != std::string_view::npos) {
        if (!consistsOf(rest.substr(question + 1), ":@/?")) {
            return false;
        }
        rest = rest.substr(0, question);
    }
    return isHierarchicalPart(rest);
}

}  // namespace Quillbox
