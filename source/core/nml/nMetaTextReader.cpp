#include "core/nml/nMetaTextReader.h"

#include "core/base/nAutoArray.h"
#include "core/base/nLog.h"
#include "core/base/nMemory.h"
#include "core/nml/nMetaBinaryEncoding.h"
#include "core/nml/nMetaFile.h"
#include "core/nml/nMetaTag.h"
#include "core/nml/nMetaTextScan.h"
#include "platform/nPlatform.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace
{
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Decimal digits at the cursor, saturated above 32 bits so that no count from the text can wrap.
bool ReadCount(const char*& cursor, const char* end, uint64_t& value)
{
    if (cursor >= end || !IsDigit(*cursor))
        return false;
    value = 0;
    for (; cursor < end && IsDigit(*cursor); ++cursor)
        if (value <= UINT32_MAX)
            value = value * 10 + static_cast<uint64_t>(*cursor - '0');
    return true;
}

// What one scan of a number token (after its "-") finds: a Real holds "." or "f" anywhere; the
// conversion reads all of an Integer made of digits, and all of a Real made of digits, a "." and
// digits, an "e" and digits and a closing "f". Any other token is read from its start only.
struct NumberToken
{
    bool real;
    bool whole;
};

const char* SkipDigits(const char* p, const char* end)
{
    while (p < end && IsDigit(*p))
        ++p;
    return p;
}

NumberToken ScanNumberToken(const char* digits, const char* end)
{
    const char* p = SkipDigits(digits, end);
    bool any = p != digits;
    const bool integerWhole = any && p == end;
    bool real = false;
    if (p < end && *p == '.')
    {
        const char* fraction = p + 1;
        p = SkipDigits(fraction, end);
        any = any || p != fraction;
        real = true;
    }
    bool exponent = true;
    if (p < end && *p == 'e')
    {
        const char* power = p + 1;
        p = SkipDigits(power, end);
        exponent = p != power;
    }
    if (p < end && *p == 'f')
    {
        real = true;
        ++p;
    }
    if (p != end)
        real = real || std::any_of(p, end, [](char c) { return c == '.' || c == 'f'; });
    return {real, real ? any && exponent && p == end : integerWhole};
}

// Editors on Windows begin UTF-8 text with a byte-order mark.
constexpr char ByteOrderMark[] = "\xEF\xBB\xBF";

} // namespace

nMetaTextReader::nMetaTextReader(nMetaFile& file) : nMetaTextReader(file, nullptr, 0, false) {}

nMetaTextReader::nMetaTextReader(nMetaFile& file, const IncludeLink* includes, uint32_t baseDepth,
                                 bool included)
    : m_file(file), m_shownName(ShownPath(file.GetFileName().GetText())), m_includes(includes),
      m_budget(includes ? includes->budget : &m_ownBudget), m_baseDepth(baseDepth), m_included(included)
{
}

// Log lines name a file as the user knows it, without the mount prefix the program put before it.
nString nMetaTextReader::ShownPath(const char* path)
{
    return nPlatform::Get().GetIOSystem().StripSystemPrefix(nString(path));
}

bool nMetaTextReader::Load(nMetaFile& file, const char* path)
{
    if (!path)
    {
        nLogHolder::Get() << "[!] No filename specified.\n";
        return false;
    }
    return LoadNested(file, path, nPlatform::Get().GetIOSystem().ResolveIdentity(nString(path)), nullptr,
                      nullptr, 0);
}

bool nMetaTextReader::LoadNested(nMetaFile& file, const char* path, const nString& identity,
                                 const IncludeLink* includes, IncludeBudget* budget, uint32_t baseDepth)
{
    file.SetFileName(path);
    const bool included = budget != nullptr;
    IncludeBudget ownBudget;
    IncludeLink link{identity, includes, includes ? includes->depth + 1 : 0, included ? budget : &ownBudget};
    nAutoArray<uint8_t> block(MemCategoryFilesystem);
    if (!nPlatform::Get().GetIOSystem().LoadFile(nString(path), block, false))
    {
        nLogHolder::Get() << "[!] Could not access file '" << ShownPath(path) << "'.\n";
        return false;
    }
    if (included)
        budget->bytes += block.GetCount();
    nMetaTextReader reader(file, &link, baseDepth, included);
    if (!reader.Parse(reinterpret_cast<const char*>(block.GetData()), block.GetCount()))
    {
        nLogHolder::Get() << "[!] Could not parse file '" << ShownPath(path) << "' (line " << reader.GetRefusedLine()
                          << ").\n";
        return false;
    }
    return true;
}

bool nMetaTextReader::Parse(const char* text, size_t length)
{
    m_begin = text;
    m_end = text + length;
    m_refused = nullptr;
    m_file.GetRoots().Clear(true);
    const char* cursor = StartsWith(text, ByteOrderMark) ? text + 3 : text;
    std::unique_ptr<nMetaTag> header(new nMetaTag());
    const char* rootBegin = TextSkipBlanks(cursor, m_end);
    if (!header || !ParseTagAt(header.get(), cursor, m_baseDepth))
    {
        nLogHolder::Get() << "[!] Invalid metafile.\n";
        return false;
    }
    if (header->GetName() != "NML")
    {
        nLogHolder::Get() << "[!] Unknown metafile variant.\n";
        return Refuse(text);
    }
    CheckVersion(*header);
    RootSpan last{header.get(), rootBegin, cursor};
    RootSpan before;
    cursor = TextSkipBlanks(cursor, m_end);
    while (cursor < m_end)
    {
        if (*cursor == '>')
            return RefuseSurplusClose(cursor, last, before);
        nMetaTag* tag = m_file.AddRoot(new (nMetaTagStorage::Chunks) nMetaTag());
        if (!tag)
            return Refuse(cursor);
        const char* begin = cursor;
        if (!ParseTagAt(tag, cursor, m_baseDepth))
        {
            delete tag;
            return false;
        }
        if (last.tag != header.get())
            before = last;
        last = RootSpan{tag, begin, cursor};
        cursor = TextSkipBlanks(cursor, m_end);
    }
    return true;
}

// A '>' too many closes the tags around it early, so the rest of the file is read as top-level
// tags until the '>' meant to close them is left over: where the last top-level tag began and
// closed leads to the mistake, which the line of the leftover alone does not. When the early close
// ended a top-level tag, what followed it was read as top-level tags of its own: where the one
// before the last closed then points at it.
bool nMetaTextReader::RefuseSurplusClose(const char* at, const RootSpan& last, const RootSpan& before)
{
    nLog& log = nLogHolder::Get();
    log << "[!] In file '" << m_shownName << "': '>' on line " << LineOf(at)
        << " closes no tag; the last top-level tag, '" << last.tag->GetName() << "' (from line "
        << LineOf(last.begin) << "), closed on line " << LineOf(last.end - 1);
    if (before.tag)
        log << ", and the one before it, '" << before.tag->GetName() << "' (from line " << LineOf(before.begin)
            << "), on line " << LineOf(before.end - 1);
    log << ".\n";
    return Refuse(at);
}

bool nMetaTextReader::ParseTag(nMetaTag* tag, const char* cursor, const char* end, const char*& newCursor)
{
    if (!tag)
    {
        nLogHolder::Get() << "[!] No tag to parse in file '" << m_shownName << "'.\n";
        return false;
    }
    m_begin = cursor;
    m_end = end;
    m_refused = nullptr;
    if (!ParseTagAt(tag, cursor, m_baseDepth))
        return false;
    newCursor = cursor;
    return true;
}

void nMetaTextReader::CheckVersion(const nMetaTag& header) const
{
    const nMetaTagValue& version = header.GetValue();
    float real = 0.0f;
    int32_t integer = 0;
    switch (version.GetType())
    {
    case TagTypeReal:
        version.GetFloat(real);
        if (real > 1.0f)
            nLogHolder::Get() << "[*] Newer version NML header found (" << real << ">"
                              << "1"
                              << ").\n";
        break;
    case TagTypeInteger:
        version.GetInt(integer);
        if (integer >= 2)
            nLogHolder::Get() << "[*] Newer version NML header found (" << integer << ">"
                              << "1"
                              << ").\n";
        break;
    default:
        nLogHolder::Get() << "[*] Unknown NML header version identification method.\n";
        break;
    }
}

bool nMetaTextReader::StartsWith(const char* cursor, const char* word) const
{
    size_t length = std::strlen(word);
    return static_cast<size_t>(m_end - cursor) >= length && std::memcmp(cursor, word, length) == 0;
}

// Only the first refusal counts: the ones after it are the tags that enclose it giving up.
bool nMetaTextReader::Refuse(const char* at)
{
    if (!m_refused)
        m_refused = at;
    return false;
}

bool nMetaTextReader::Fail(const char* at, const char* message, const nMetaTag* tag, const char* closing)
{
    nLogHolder::Get() << "[!] In file '" << m_shownName << "': " << message << tag->GetName() << closing;
    return Refuse(at);
}

uint32_t nMetaTextReader::GetRefusedLine() const
{
    return m_refused ? LineOf(m_refused) : 1;
}

// Counted only once a read has failed, so that a read that succeeds pays nothing for it. A
// refusal at the end of the text is on its last line.
uint32_t nMetaTextReader::LineOf(const char* at) const
{
    if (m_begin >= m_end)
        return 1;
    const char* last = std::min(at, m_end - 1);
    uint32_t line = 1;
    for (const char* p = m_begin; p < last; ++p)
        if (*p == '\n' || (*p == '\r' && p[1] != '\n'))
            ++line;
    return line;
}

// A tag with a value takes no children; written back, a tag holding both would lose its children.
bool nMetaTextReader::CanTakeValue(const nMetaTag* tag, const char* at)
{
    return tag->GetChildCount() == 0 || Fail(at, "Value following child tags, metatag '", tag);
}

bool nMetaTextReader::ParseTagAt(nMetaTag* tag, const char*& cursor, uint32_t depth)
{
    cursor = TextSkipBlanks(cursor, m_end);
    if (cursor >= m_end || *cursor != '<')
        return Refuse(cursor);
    ++cursor;
    if (m_included)
        ++m_budget->tags;
    const char* nameEnd = TextFindTokenEnd(cursor, m_end, false);
    tag->SetId(nString(cursor, nameEnd));
    if (tag->GetName().GetLength() != static_cast<uint32_t>(nameEnd - cursor))
        return Fail(cursor, "Failed to allocate the name of a metatag '", tag);
    if (depth >= MaxTagDepth)
        return Fail(cursor, "Tags nest too deeply, metatag '", tag);
    cursor = TextSkipBlanks(nameEnd, m_end);
    if (cursor >= m_end)
        return Fail(cursor, "Mangled definition, metatag '", tag);
    if (*cursor == '>')
    {
        ++cursor;
        return true;
    }
    if (*cursor != '=')
        return Fail(cursor, "Unexpected trailing expression after metatag '", tag, "' name declaration.\n");
    cursor = TextSkipBlanks(cursor + 1, m_end);
    if (cursor >= m_end)
        return Fail(cursor, "Mangled definition, metatag '", tag);
    while (true)
    {
        char c = *cursor;
        if (c == '>')
        {
            ++cursor;
            return true;
        }
        if (c == '#')
        {
            if (StartsWith(cursor + 1, "include"))
            {
                if (!Include(tag, cursor, depth))
                    return false;
            }
            else if (StartsWith(cursor + 1, "append"))
                return CanTakeValue(tag, cursor) && Append(tag, cursor);
            else
                return Fail(cursor, "Unknown preprocessor directive, metatag '", tag);
        }
        else if (c == '<')
        {
            nMetaTag* child = new (nMetaTagStorage::Chunks) nMetaTag();
            if (!child)
                return Fail(cursor, "Failed to allocate a child tag, metatag '", tag);
            tag->GetChildren().Add(child);
            // The innermost failure has said what and where.
            if (!ParseTagAt(child, cursor, depth + 1))
                return false;
        }
        else if (c == '=')
            return CanTakeValue(tag, cursor) && ParseBinary(tag, cursor);
        else if (IsDigit(c) || c == '.' || c == '-')
            return CanTakeValue(tag, cursor) && ParseNumber(tag, cursor);
        else if (c == '"')
            return CanTakeValue(tag, cursor) && ParseString(tag, cursor);
        else if (StartsWith(cursor, "True"))
        {
            cursor += 4;
            return CanTakeValue(tag, cursor) && ParseBool(tag, cursor, true);
        }
        else if (StartsWith(cursor, "False"))
        {
            cursor += 5;
            return CanTakeValue(tag, cursor) && ParseBool(tag, cursor, false);
        }
        else
        {
            const char byte[2] = {c, '\0'};
            nLogHolder::Get() << "[!] In file '" << m_shownName << "': Unexpected '" << byte
                              << "' in assignation, metatag '" << tag->GetName() << "'.\n";
            return Refuse(cursor);
        }
        cursor = TextSkipBlanks(cursor, m_end);
        if (cursor >= m_end)
            return Fail(cursor, "Mangled definition, metatag '", tag);
    }
}

bool nMetaTextReader::ParseNumber(nMetaTag* tag, const char*& cursor)
{
    const char* digits = *cursor == '-' ? cursor + 1 : cursor;
    const char* tokenEnd = TextFindTokenEnd(digits, m_end, false);
    if (tokenEnd >= m_end || *tokenEnd != '>')
        return Fail(tokenEnd, "Unexpected trailing expression following value, metatag '", tag);
    const NumberToken token = ScanNumberToken(digits, tokenEnd);
    if (token.real)
        tag->GetValue().SetFloat(static_cast<float>(StringToFloat(cursor, tokenEnd, true)));
    else
        tag->GetValue().SetInt(StringToInt(cursor, tokenEnd));
    if (!token.whole)
        tag->GetValue().SetCutToken(cursor, tokenEnd);
    cursor = tokenEnd + 1;
    return true;
}

bool nMetaTextReader::ParseString(nMetaTag* tag, const char*& cursor)
{
    const char* begin = cursor + 1;
    const char* close = TextFindClosingQuote(begin, m_end);
    if (close >= m_end)
        return Fail(cursor, "Mangled string declaration, metatag '", tag);
    if (!StoreString(tag, nString(begin, close), static_cast<size_t>(close - begin), cursor))
        return false;
    cursor = TextSkipBlanks(close + 1, m_end);
    if (cursor >= m_end)
        return Fail(cursor, "Unexpected EOF after string declaration, metatag '", tag);
    if (*cursor != '>')
        return Fail(cursor, "Unexpected trailing expression following string object, metatag '", tag);
    ++cursor;
    return true;
}

bool nMetaTextReader::ParseBool(nMetaTag* tag, const char*& cursor, bool value)
{
    cursor = TextSkipBlanks(cursor, m_end);
    if (cursor >= m_end || *cursor != '>')
        return Fail(cursor, "Unexpected trailing expression following value, metatag '", tag);
    tag->GetValue().SetBool(value);
    ++cursor;
    return true;
}

// "==" encoded length ":" decoded size, "@" for yEnc, LF, the encoded block, ">".
bool nMetaTextReader::ParseBinary(nMetaTag* tag, const char*& cursor)
{
    const char* p = cursor + 1;
    uint64_t encodedLength = 0;
    uint64_t size = 0;
    if (!ReadCount(p, m_end, encodedLength))
        return Fail(p, "Expected encoded size in binary tag '", tag, "' declaration.\n");
    if (p >= m_end || *p != ':')
        return Fail(p, "Expected size delimiter in binary tag '", tag, "' declaration.\n");
    ++p;
    if (!ReadCount(p, m_end, size))
        return Fail(p, "Expected binary size in binary tag '", tag, "' declaration.\n");
    bool yEnc = p < m_end && *p == '@';
    if (yEnc)
        ++p;
    if (p >= m_end || *p != '\n')
        return Fail(p, "Expected EOL following binary size in binary tag '", tag, "' declaration.\n");
    ++p;
    if (encodedLength >= static_cast<uint64_t>(m_end - p) || p[encodedLength] != '>')
        return Fail(p, "Expected closing tag in tag '", tag);
    // Neither encoding yields more bytes than it has characters, so a larger size is not data.
    if (size > encodedLength)
        return Fail(p, "Binary size exceeds its encoded length in binary tag '", tag, "' declaration.\n");
    const char* block = p;
    cursor = p + encodedLength + 1;

    // Decoded straight into the value: a block of tens of megabytes is neither copied nor cleared twice.
    uint8_t* data = tag->GetValue().AllocateBinary(static_cast<uint32_t>(size));
    if (!data)
        return Fail(block, "Failed to allocate binary buffer in binary tag '", tag, "' declaration.\n");
    const size_t decoded =
        yEnc ? DecodeYEnc(block, encodedLength, data, size) : DecodeUU(block, encodedLength, data, size);
    std::memset(data + decoded, 0, size - decoded); // bytes a short block does not supply
    return true;
}

bool nMetaTextReader::Include(nMetaTag* tag, const char*& cursor, uint32_t depth)
{
    const char* p = TextSkipBlanks(cursor + 8, m_end); // past "#include"
    if (p >= m_end || *p != '(')
    {
        nLogHolder::Get() << "[!] Mangled #include directive in file '" << m_shownName << "'.\n";
        return Refuse(p);
    }
    nString path;
    while (true)
    {
        p = TextSkipBlanks(p + 1, m_end); // past "(" or the byte between two names
        if (p >= m_end || *p != '"')
        {
            nLogHolder::Get() << "[!] Unexpected character in #include directive.\n";
            return Refuse(p);
        }
        const char* open = p + 1;
        const char* close = TextFindClosingQuote(open, m_end);
        p = close < m_end ? TextSkipBlanks(close + 1, m_end) : m_end;
        if (p >= m_end)
        {
            nLogHolder::Get() << "[!] Mangled #include directive in file '" << m_shownName << "'.\n";
            return Refuse(p);
        }
        path.Set(open, close);
        if (*p == ')')
            break;
    }
    cursor = p + 1;
    IncludeFile(tag, path.GetText() ? path.GetText() : "", depth);
    return true;
}

void nMetaTextReader::IncludeFile(nMetaTag* tag, const char* path, uint32_t depth)
{
    const nString identity = nPlatform::Get().GetIOSystem().ResolveIdentity(nString(path));
    for (const IncludeLink* link = m_includes; link; link = link->outer)
    {
        if (!identity.IsEmpty() && link->identity == identity)
        {
            nLogHolder::Get() << "[!] Failed to include external NML file '" << path << "' from file '"
                              << m_shownName << "': it is already being read.\n";
            return;
        }
    }
    if (m_includes && m_includes->depth + 1 >= MaxIncludeDepth)
    {
        nLogHolder::Get() << "[!] Failed to include external NML file '" << path << "' from file '"
                          << m_shownName << "': includes nest deeper than " << MaxIncludeDepth << ".\n";
        return;
    }
    if (m_budget->bytes >= MaxIncludedBytes || m_budget->tags >= MaxIncludedTags)
    {
        // Said once: a runaway expansion would otherwise log every include it skips.
        if (!m_budget->exhausted)
            nLogHolder::Get() << "[!] Failed to include external NML file '" << path << "' from file '"
                              << m_shownName << "': the files included by this load exceed "
                              << (MaxIncludedBytes >> 20) << " MiB or " << MaxIncludedTags
                              << " tags; further includes are skipped.\n";
        m_budget->exhausted = true;
        return;
    }
    std::unique_ptr<nMetaFile> included(new nMetaFile());
    if (!LoadNested(*included, path, identity, m_includes, m_budget, depth + 1))
    {
        nLogHolder::Get() << "[!] Failed to include external NML file '" << path << "' from file '"
                          << m_shownName << "'.\n";
        return;
    }
    while (auto* root = static_cast<nMetaTag*>(included->GetRoots().GetHead()))
    {
        if (!included->RemoveRoot(root))
        {
            nLogHolder::Get() << "[!] Could not relink root tag from included metafile in file '"
                              << m_shownName << "'.\n";
            return;
        }
        tag->GetChildren().Add(root);
    }
}

// Pieces are quoted texts or "<" path ">" naming a String tag parsed earlier; one byte after
// each piece is skipped before the next, and ")" must follow the last piece at once.
bool nMetaTextReader::Append(nMetaTag* tag, const char*& cursor)
{
    const char* p = TextSkipBlanks(cursor + 7, m_end); // past "#append"
    if (p >= m_end || *p != '(')
        return Fail(p, "Mangled preprocessor directive, metatag '", tag);
    nString text;
    while (true)
    {
        p = TextSkipBlanks(p + 1, m_end);
        if (p < m_end && *p == ',')
            p = TextSkipBlanks(p + 1, m_end);
        if (p >= m_end)
            return Fail(p, "Unexpected character in preprocessor directive, metatag '", tag);
        const char* after = nullptr;
        if (*p == '<')
        {
            const char* close = TextFindOutsideParentheses(p + 1, m_end, '>');
            if (!close)
                return Fail(p, "Mangled tag declaration in preprocessor directive, metatag '", tag);
            nString path(p + 1, close);
            nMetaTag* found = MetaFindTagInList(&m_file.GetRoots(), path.GetText(), false);
            if (!found)
            {
                nLogHolder::Get() << "[!] In file '" << m_shownName << "': Preprocessor argument tag '"
                                  << path << "' not found, metatag '" << tag->GetName() << "'.\n";
                return Refuse(p);
            }
            if (found->GetType() != TagTypeString)
            {
                nLogHolder::Get() << "[!] In file '" << m_shownName
                                  << "': Preprocessor directive #append only support string, metatag '"
                                  << found->GetName() << "'.\n";
                return Refuse(p);
            }
            if (!AppendPiece(tag, text, found->GetValue().GetText(), p))
                return false;
            p = close;
            after = close + 1;
        }
        else if (*p == '"')
        {
            const char* close = TextFindClosingQuote(p + 1, m_end);
            if (close >= m_end)
                return Fail(p, "Mangled shortcut declaration, metatag '", tag);
            if (!AppendPiece(tag, text, nString(p + 1, close), p))
                return false;
            p = close + 1;
            after = p;
        }
        else
            return Fail(p, "Unexpected character in preprocessor directive, metatag '", tag);
        if (after >= m_end)
            return Fail(p, "Unexpected character in preprocessor directive, metatag '", tag);
        if (*after == ')')
        {
            p = after;
            break;
        }
    }
    p = TextSkipBlanks(p + 1, m_end);
    if (p >= m_end || *p != '>')
        return Fail(p, "Unexpected trailing expression following string object, metatag '", tag);
    const uint32_t length = text.GetLength();
    if (!StoreString(tag, std::move(text), length, p))
        return false;
    m_budget->bytes += length;
    cursor = p + 1;
    return true;
}

// Appended text counts against the budget of the load as included text does: a few lines that
// each double a string would otherwise ask for gigabytes.
bool nMetaTextReader::AppendPiece(const nMetaTag* tag, nString& text, const nString& piece, const char* at)
{
    // A quoted piece ends at a NUL byte as a String value does.
    const size_t pieceLength = piece.GetText() ? strnlen(piece.GetText(), piece.GetLength()) : 0;
    const uint64_t length = uint64_t(text.GetLength()) + pieceLength;
    if (m_budget->bytes + length > MaxIncludedBytes)
        return Fail(at, "#append makes more text than the 64 MiB one load may hold, metatag '", tag);
    text += piece;
    if (text.GetLength() != length)
        return Fail(at, "Failed to allocate #append text, metatag '", tag);
    return true;
}

// A copy that could not be allocated must fail the load, not leave an empty value behind.
// A String value ends at its first NUL byte (NML has no escapes, so a raw one is all a file can
// hold): every consumer reads the text up to there, and a value that kept the rest would not
// survive a write and a read back.
bool nMetaTextReader::StoreString(nMetaTag* tag, nString&& text, size_t length, const char* at)
{
    if (text.GetLength() != length)
        return Fail(at, "Failed to allocate string, metatag '", tag);
    if (length)
        if (const void* nul = std::memchr(text.GetText(), '\0', length))
        {
            const size_t kept = static_cast<size_t>(static_cast<const char*>(nul) - text.GetText());
            text = nString(text.GetText(), text.GetText() + kept);
            if (text.GetLength() != kept)
                return Fail(at, "Failed to allocate string, metatag '", tag);
        }
    tag->GetValue().SetString(std::move(text));
    return true;
}
