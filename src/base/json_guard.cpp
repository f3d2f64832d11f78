/*
 * Scans JSON text once from left to right before a real parser sees it. The scan knows just enough
 * grammar to step over strings, count open brackets and pick out number tokens; other malformed
 * text passes through for the parser to reject. In lenient mode the places to mend go to Mender,
 * which copies the text only once there is a first edit. parseGuardedJson() joins the scan and the
 * parser.
 */
#include "base/json_guard.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Expects a character that isHex() accepted.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// The code unit of "\uXXXX" at `at`, or -1.
int escapedUnit(std::string_view s, std::size_t at) {
    // The length is checked first, so `at` may lie past the end of the text, as it can when the
    // scan looks for the second half of a pair.
    if (at + 6 > s.size() || s[at] != '\\' || s[at + 1] != 'u') return -1;
    int v = 0;
    for (std::size_t k = at + 2; k < at + 6; ++k) {
        if (!isHex(s[k])) return -1;
        v = v * 16 + hexValue(s[k]);
    }
    return v;
}

// Deliberately loose: a run such as 1-2 is taken as one token and left to the parser.
bool isNumberChar(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Whether a number token lies beyond the range of a double (1e400, or 400
// digits); a value too small for one reads as 0 everywhere and stays.
bool overflows(std::string_view token) {
    double v = 0;
    const auto r = std::from_chars(token.data(), token.data() + token.size(), v);
    // from_chars gives this same error for values too large and too small, so the size of the
    // number has to be worked out from its text below.
    if (r.ec != std::errc::result_out_of_range) return false;
    // Decimal exponent of the leading digit: digits before the point (leading
    // zeros aside) plus the written exponent.
    std::size_t i = 0;
    if (i < token.size() && token[i] == '-') ++i;
    long long lead = 0;
    bool seenDigit = false, afterPoint = false;
    for (; i < token.size() && token[i] != 'e' && token[i] != 'E'; ++i) {
        const char c = token[i];
        if (c == '.') {
            afterPoint = true;
        } else if (c != '0' || seenDigit) {
            if (!seenDigit) {
                seenDigit = true;
                if (afterPoint) break;
            }
            if (!afterPoint) ++lead;
        } else if (afterPoint) {
            --lead;
        }
    }
    long long exp = 0;
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
        // Once exp reaches 100000 further digits are ignored, so it stays below 1000000 and a long
        // row of digits cannot overflow it.
        for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i)
            if (exp < 100000) exp = exp * 10 + (token[i] - '0');
        if (negative) exp = -exp;
    }
    // 1e400 gives 1 + 400, an overflow; 1e-400 gives 1 - 400 and is left alone.
    return lead + exp > 0;
}

// Builds the mended text from edits that must come in ascending order without overlap, since each
// one copies the stretch from the end of the last. The text must not be a view of the output
// string, which the first edit clears.
class Mender {
public:
    Mender(std::string_view text, std::string &out) : m_text(text), m_out(out) {}

    // Copies text[m_copied, upTo) and then `replacement` in place of
    // text[upTo, resume).
    void replace(std::size_t upTo, std::size_t resume, std::string_view replacement) {
        if (!m_active) {
            m_active = true;
            m_out.clear();
            m_out.reserve(m_text.size() + 16);
        }
        m_out.append(m_text.data() + m_copied, upTo - m_copied);
        m_out.append(replacement);
        m_copied = resume;
        ++m_count;
    }
    // Call it once: after an edit it appends the remaining tail without moving m_copied. The view
    // it then returns lives only as long as the output string stays unchanged.
    std::string_view finish() {
        if (!m_active) return m_text;
        m_out.append(m_text.data() + m_copied, m_text.size() - m_copied);
        return m_out;
    }
    int count() const { return m_count; }

private:
    std::string_view m_text;
    std::string &m_out;
    std::size_t m_copied = 0;
    bool m_active = false;
    int m_count = 0;
};

} // namespace

// Without lenient the same scan runs but edits nothing, so only the depth can make a difference.
// When the depth check fails, `repaired` is untouched and `storage` may hold a half-built text.
std::optional<std::string_view> guardJsonText(std::string_view s, JsonRepair repair, std::string &storage,
                                              int *repaired, int maxDepth) {
    const bool lenient = repair == JsonRepair::lenient;
    Mender mend(s, storage);
    int depth = 0;
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = s[i];
        if (c == '"') {
            ++i;
            while (i < n && s[i] != '"') {
                // As a signed char, a UTF-8 byte above 0x7F would be negative and pass for a
                // control character.
                const unsigned char u = static_cast<unsigned char>(s[i]);
                if (u < 0x20) {
                    if (lenient) {
                        char esc[8];
                        std::snprintf(esc, sizeof esc, "\\u%04x", unsigned(u));
                        mend.replace(i, i + 1, std::string_view(esc, 6));
                    }
                    ++i;
                } else if (u == '\\') {
                    if (i + 1 >= n) break;
                    const char e = s[i + 1];
                    if (e == 'u') {
                        const int unit = escapedUnit(s, i);
                        if (unit < 0) {
                            if (lenient) mend.replace(i, i + 2, "\\ufffd");
                            i += 2;
                        } else if (unit >= 0xD800 && unit <= 0xDBFF) {
                            const int low = escapedUnit(s, i + 6);
                            if (low >= 0xDC00 && low <= 0xDFFF) {
                                i += 12;
                            } else {
                                if (lenient) mend.replace(i, i + 6, "\\ufffd");
                                i += 6;
                            }
                        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                            // Valid pairs are stepped over together, so a low half met here has no
                            // partner.
                            if (lenient) mend.replace(i, i + 6, "\\ufffd");
                            i += 6;
                        } else {
                            i += 6;
                        }
                    } else if (e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' || e == 'r' ||
                               e == 't') {
                        // Both characters are skipped together, so an escaped quote does not end
                        // the string and an escaped backslash does not start another escape.
                        i += 2;
                    } else {
                        // Only the backslash goes; the character after it stays.
                        if (lenient) mend.replace(i, i + 1, "\\ufffd");
                        i += 1;
                    }
                } else {
                    ++i;
                }
            }
            ++i;  // the closing quote (or past the end: the parser reports it)
            continue;
        }
        if (c == '[' || c == '{') {
            // With a limit of 64, the 65th bracket open at once ends the scan. Brackets inside
            // strings never get here.
            if (++depth > maxDepth) return std::nullopt;
        } else if (c == ']' || c == '}') {
            --depth;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            const std::size_t start = i;
            while (i < n && isNumberChar(s[i])) ++i;
            const std::string_view token = s.substr(start, i - start);
            // A 30-digit integer still fits a double's range and stays a number.
            if (lenient && overflows(token)) {
                // Digits too long for any number keep their text, as the
                // catalogue reads them; anything else is dropped.
                bool integer = true;
                for (std::size_t k = token.front() == '-' ? 1 : 0; k < token.size(); ++k)
                    integer = integer && token[k] >= '0' && token[k] <= '9';
                if (integer) mend.replace(start, i, std::string("\"").append(token).append("\""));
                else mend.replace(start, i, "null");
            }
            // The index already stands behind the token; another step would miss a bracket that
            // follows it, as in 5].
            continue;
        }
        ++i;
    }
    const std::string_view out = mend.finish();
    // Adds to the caller's count, so it must be initialised and can run on over several texts.
    if (repaired) *repaired += mend.count();
    return out;
}

nlohmann::ordered_json parseGuardedJson(std::string_view text, JsonRepair repair) {
    using json = nlohmann::ordered_json;
    // May back the view being parsed, so it has to live until parse() returns.
    std::string storage;
    const auto guarded = guardJsonText(text, repair, storage);
    if (!guarded) return json(json::value_t::discarded);
    try {
        // With exceptions off, a syntax error also gives a discarded value, so callers have one
        // result to test for.
        return json::parse(guarded->begin(), guarded->end(), nullptr, /*allow_exceptions=*/false);
    } catch (...) {
        return json(json::value_t::discarded);
    }
}
