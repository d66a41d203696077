/*
 * Implements printf-style formatting for the string library. sqstdFormatToString walks the format,
 * copies literal runs, and for each '%' parses flags, width, precision and type into a Conversion.
 * It then takes the next stack argument and appends its text to out. Plain %d and unflagged float
 * conversions go through to_chars; the rest go to snprintf with a C format rebuilt by CFormatOf.
 * The growing text is checked against the string limit with sqstdTextFits. sqstd_format exposes
 * the same result to C callers through a userdata kept in the registry.
 */
#include "squirrel/sqstdstring_local.h"

#include "squirrel/sqlimits.h"
#include "squirrel/sqstdregister.h"
#include "squirrel/sqstring.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

// Widths and precisions have at most two digits: longer ones are refused, so that a single
// conversion never allocates without limit.
constexpr int kMaxFieldDigits = 2;
// 99 is the largest value two digits can hold.
constexpr int kMaxFieldSize = 99;

struct Conversion {
    // At most 7 distinct flags plus a terminating zero; the zero-initialisation keeps the array
    // terminated.
    char flags[8] = {};
    // -1 marks a width or precision that was not given.
    int width = -1;
    int precision = -1;
    char type = 0;
};

bool ParseNumber(const SQChar*& p, int& value) {
    value = 0;
    // "99" parses, while "123" fails on its third digit. A '.' with no digits yields 0, so "%.f"
    // has precision 0, as in C.
    for (int digits = 1; *p >= '0' && *p <= '9'; ++digits) {
        if (digits > kMaxFieldDigits) return false;
        value = value * 10 + (*p++ - '0');
    }
    return true;
}

// Parses the conversion after '%'; p is left after its type letter.
const SQChar* ParseConversion(const SQChar*& p, Conversion& conv) {
    size_t nflags = 0;
    while (*p && strchr("-+ #0", *p)) {
        // Repeated flags are consumed but stored only once, which keeps the array within its 8
        // bytes.
        if (nflags + 1 < sizeof(conv.flags) && !memchr(conv.flags, *p, nflags)) conv.flags[nflags++] = *p;
        ++p;
    }
    // A '*' would take the width from the arguments; it is refused instead of handled.
    if (*p == '*') return "the '*' width is not supported";
    if (*p >= '0' && *p <= '9' && !ParseNumber(p, conv.width)) return "width format too long";
    if (*p == '.') {
        ++p;
        if (*p == '*') return "the '*' precision is not supported";
        if (!ParseNumber(p, conv.precision)) return "precision format too long";
    }
    conv.type = *p;
    // A type of 0 means the text ended after '%'. It is tested before strchr, which would
    // otherwise find the terminating zero.
    if (!conv.type || !strchr("diouxXceEfgGs", conv.type)) return "invalid format";
    ++p;
    return nullptr;
}

// The C format of one conversion, written into a fixed buffer: flags, width and precision are
// bounded (kMaxFieldDigits), so '%', 7 flags, 2 + 3 digits or dot, the type and the end fit.
struct CFormat {
    char text[32];
};

CFormat CFormatOf(const Conversion& conv) {
    CFormat result;
    char* p = result.text;
    // Two bytes are held back for the type letter and the terminating zero. The longest format,
    // '%' plus 7 flags, 2 width digits, '.', 2 precision digits, the type and the zero, needs 15
    // bytes.
    char* end = result.text + sizeof(result.text) - 2;
    *p++ = '%';
    for (const char* f = conv.flags; *f; ++f) *p++ = *f;
    if (conv.width >= 0) p = std::to_chars(p, end, conv.width).ptr;
    if (conv.precision >= 0) {
        *p++ = '.';
        p = std::to_chars(p, end, conv.precision).ptr;
    }
    *p++ = conv.type;
    *p = 0;
    return result;
}

// Most conversions fit a small buffer: one formatting pass instead of measuring first.
template <typename T>
void AppendFormatted(std::string& out, const Conversion& conv, T value) {
    CFormat cFormat = CFormatOf(conv);
    char small[64];
    // snprintf returns the full length needed even when it truncates, so n tells whether the small
    // buffer was enough.
    int n = snprintf(small, sizeof(small), cFormat.text, value);
    // An empty result or an encoding error appends nothing.
    if (n <= 0) return;
    if ((size_t)n < sizeof(small)) {
        out.append(small, (size_t)n);
        return;
    }
    size_t old = out.size();
    // The second pass writes into out with room for snprintf's terminating zero, which the next
    // resize drops. For example, "%99d" needs 99 bytes and takes this path.
    out.resize(old + (size_t)n + 1);
    snprintf(&out[old], (size_t)n + 1, cFormat.text, value);
    out.resize(old + (size_t)n);
}

// A float conversion without flags, written as printf writes it (to_chars with a precision
// is defined so) without printf's cost; false leaves the conversion to printf.
bool AppendFloat(std::string& out, const Conversion& conv, double value) {
    std::chars_format form = conv.type == 'f'                      ? std::chars_format::fixed
                             : (conv.type == 'e' || conv.type == 'E') ? std::chars_format::scientific
                                                                      : std::chars_format::general;
    // Precision and width are at most kMaxFieldSize; a float has at most 39 integer digits.
    char text[kMaxFieldSize + 64];
    // Without a precision, 6 is used, as printf does.
    auto r = std::to_chars(text, text + sizeof(text), value, form, conv.precision >= 0 ? conv.precision : 6);
    if (r.ec != std::errc()) return false;
    size_t length = (size_t)(r.ptr - text);
    if (conv.type == 'E' || conv.type == 'G') {
        // Uppercasing turns "1e+10" into "1E+10" and "inf" into "INF", matching %E and %G.
        for (size_t i = 0; i < length; ++i) text[i] = (char)toupper((unsigned char)text[i]);
    }
    // Callers pass only flagless conversions, so padding always goes on the left as spaces.
    if (conv.width > 0 && (size_t)conv.width > length) out.append((size_t)conv.width - length, ' ');
    out.append(text, length);
    return true;
}

// Strings are copied by length, so embedded zero bytes survive.
void AppendString(std::string& out, const Conversion& conv, const SQChar* s, SQInteger len) {
    // "%.2s" of "abcd" gives "ab"; "%5s" of "ab" gives "   ab", and "%-5s" gives "ab   ".
    if (conv.precision >= 0 && conv.precision < len) len = conv.precision;
    SQInteger pad = conv.width > len ? conv.width - len : 0;
    bool left = strchr(conv.flags, '-') != nullptr;
    if (!left) out.append((size_t)pad, ' ');
    out.append(s, (size_t)len);
    if (left) out.append((size_t)pad, ' ');
}

bool Fits(HSQUIRRELVM v, const std::string& out, SQInteger more) {
    return sqstdTextFits(v, (int64_t)out.size() + more);
}

}  // namespace

bool sqstdTextFits(HSQUIRRELVM v, int64_t size) {
    if (sqMayGrowTo(size, kMaxStringSize, 1)) return true;
    sq_throwerror(v, sqSizeTooBig("a string", size, "bytes").c_str());
    return false;
}

bool sqstdFormatToString(HSQUIRRELVM v, SQInteger formatIndex, std::string& out) {
    const SQChar* format = nullptr;
    SQInteger formatLength = 0;
    if (SQ_FAILED(sq_getstringandsize(v, formatIndex, &format, &formatLength))) {
        sq_throwerror(v, "the format must be a string");
        return false;
    }
    const SQChar* end = format + formatLength;
    // Arguments are taken in order from the slot after the format.
    SQInteger nextArg = formatIndex + 1;
    SQInteger top = sq_gettop(v);
    out.clear();
    for (const SQChar* p = format; p < end;) {
        if (*p != '%') {
            const SQChar* percent = static_cast<const SQChar*>(memchr(p, '%', (size_t)(end - p)));
            const SQChar* literalEnd = percent ? percent : end;
            // The limit is checked before the literal is copied, so an oversized result fails
            // before it is built.
            if (!Fits(v, out, literalEnd - p)) return false;
            out.append(p, (size_t)(literalEnd - p));
            p = literalEnd;
            continue;
        }
        ++p;
        // "%%" writes one '%' and uses no argument.
        if (p < end && *p == '%') {
            out += *p++;
            continue;
        }
        Conversion conv;
        if (const SQChar* error = ParseConversion(p, conv)) {
            sq_throwerror(v, error);
            return false;
        }
        // Example: with the format at slot 2 and one argument, top is 3. The second conversion of
        // "%d %d" finds nextArg 4 and fails. Extra arguments are never checked.
        if (nextArg > top) {
            sq_throwerror(v, "not enough parameters for the given format string");
            return false;
        }
        SQInteger arg = nextArg++;
        SQObjectType type = sq_gettype(v, arg);
        switch (conv.type) {
        case 's': {
            const SQChar* s = nullptr;
            SQInteger len = 0;
            if (SQ_FAILED(sq_getstringandsize(v, arg, &s, &len))) {
                sq_throwerror(v, "string expected for the specified format");
                return false;
            }
            SQInteger shown = conv.precision >= 0 && conv.precision < len ? conv.precision : len;
            // The check covers the larger of the shown length and the width, which is what
            // AppendString writes.
            if (!Fits(v, out, std::max<SQInteger>(shown, conv.width))) return false;
            AppendString(out, conv, s, len);
            break;
        }
        case 'e':
        case 'E':
        case 'f':
        case 'g':
        case 'G': {
            SQFloat f = 0;
            // An integer argument is accepted here and converted by sq_getfloat.
            if (type != OT_INTEGER && type != OT_FLOAT) {
                sq_throwerror(v, "float expected for the specified format");
                return false;
            }
            sq_getfloat(v, arg, &f);
            // Any flag sends the conversion to snprintf, because AppendFloat can only pad with
            // spaces on the left.
            if (conv.flags[0] || !AppendFloat(out, conv, (double)f)) AppendFormatted(out, conv, (double)f);
            break;
        }
        default: {
            SQInteger i = 0;
            // A float argument is accepted here and converted by sq_getinteger.
            if (type != OT_INTEGER && type != OT_FLOAT) {
                sq_throwerror(v, "integer expected for the specified format");
                return false;
            }
            sq_getinteger(v, arg, &i);
            if ((conv.type == 'd' || conv.type == 'i') && !conv.flags[0] && conv.width < 0 && conv.precision < 0) {
                char digits[16];
                out.append(digits, (size_t)(std::to_chars(digits, digits + sizeof(digits), i).ptr - digits));
            } else if (conv.type == 'd' || conv.type == 'i' || conv.type == 'c') {
                // %c and signed conversions pass an int.
                AppendFormatted(out, conv, (int)i);
            } else {
                // o, u, x and X take the value as unsigned int: -1 with %x prints ffffffff when
                // unsigned int is 32 bits.
                AppendFormatted(out, conv, (unsigned int)i);
            }
            break;
        }
        }
        // Pieces made by snprintf or to_chars are not measured in advance; they are checked here,
        // after being appended.
        if (!Fits(v, out, 0)) return false;
    }
    return true;
}

// Without a scratch area in the API, the text lives in a userdata that the registry keeps
// until the next call replaces it.
SQRESULT sqstd_format(HSQUIRRELVM v, SQInteger nformatstringidx, SQInteger* outlen, SQChar** output) {
    // The arguments are read from formatIndex + 1 upward, which only works with an absolute index;
    // a relative -1 would point at 0.
    nformatstringidx = sqstdAbsoluteIndex(v, nformatstringidx);
    std::string text;
    if (!sqstdFormatToString(v, nformatstringidx, text)) return SQ_ERROR;
    SQChar* buffer = static_cast<SQChar*>(sq_newuserdata(v, (SQUnsignedInteger)text.size() + 1));
    // The terminating zero is copied too, so C callers get a zero-terminated string.
    memcpy(buffer, text.c_str(), text.size() + 1);
    SQRESULT r = sqstdStoreInRegistry(v, "sqstd.formatbuffer");
    // The pop restores the caller's stack; the registry entry alone keeps the userdata alive.
    sq_poptop(v);
    if (SQ_FAILED(r)) return SQ_ERROR;
    *outlen = (SQInteger)text.size();
    *output = buffer;
    return SQ_OK;
}
