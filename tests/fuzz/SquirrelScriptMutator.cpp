#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

// Mutations that keep a script a script, for the Squirrel fuzz target. Byte mutations rarely turn a
// program into another valid one that reaches the machine's depths (a blob written into itself, a
// thread woken inside a loop, an array grown past its limit), so these work on whole statements,
// expressions, numbers and idioms instead:
// - a statement or an expression of another input (every input the engine hands over is cut into
//   them and kept in a pool) is inserted or put in place of one of this input;
// - an idiom, a whole call that reaches deep (a container fed to itself, a thread woken or
//   suspended, a loop that grows a container to its limit), is inserted with the names this
//   input declares;
// - a number is replaced by one around a limit;
// - a statement is wrapped in a loop, a try, a thread, a generator or a function called twice,
//   doubled or removed;
// - now and then the engine's own byte mutation, so that the lexer and the compiler still see
//   broken text.
// In a test build (no fuzzing engine) none of this is called.

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize) __attribute__((weak));

namespace
{

struct Span
{
    size_t begin;
    size_t end;
};

// What a script is cut into. Strings, characters and comments are skipped over, so that a
// bracket or a digit inside them counts for nothing.
struct Pieces
{
    std::vector<Span> statements;  // whole lines whose brackets balance, a block with its body
    std::vector<Span> expressions; // what a pair of brackets holds, and each argument in it
    std::vector<Span> numbers;
    std::vector<std::string> names; // declared by local, function, class, foreach and parameters
};

bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The end of the string, character or comment starting at `at`, or `at` when none starts there.
size_t SkipQuoted(const std::string& text, size_t at)
{
    const size_t n = text.size();
    char c = text[at];
    if ((c == '/' && at + 1 < n && text[at + 1] == '/') || c == '#')
        return std::min(n, text.find('\n', at));
    if (c == '/' && at + 1 < n && text[at + 1] == '*')
    {
        size_t close = text.find("*/", at + 2);
        return close == std::string::npos ? n : close + 2;
    }
    bool verbatim = c == '@' && at + 1 < n && text[at + 1] == '"';
    if (c == '"' || c == '\'' || verbatim)
    {
        char quote = verbatim ? '"' : c;
        size_t i = at + (verbatim ? 2 : 1);
        while (i < n)
        {
            if (!verbatim && text[i] == '\\')
                i += 2;
            else if (text[i] == quote)
            {
                if (verbatim && i + 1 < n && text[i + 1] == '"')
                    i += 2;
                else
                    return i + 1;
            }
            else
                ++i;
        }
        return n;
    }
    return at;
}

Pieces Cut(const std::string& text)
{
    Pieces pieces;
    const size_t n = text.size();
    std::vector<size_t> lineStarts{0};
    std::vector<int> depthAtLine{0};
    std::vector<size_t> open; // positions of the brackets still open
    int depth = 0;
    size_t i = 0;
    while (i < n)
    {
        size_t skipped = SkipQuoted(text, i);
        if (skipped != i)
        {
            for (size_t k = i; k < skipped; ++k)
                if (text[k] == '\n')
                {
                    lineStarts.push_back(k + 1);
                    depthAtLine.push_back(depth);
                }
            i = skipped;
            continue;
        }
        char c = text[i];
        if (c == '(' || c == '[' || c == '{')
        {
            open.push_back(i);
            ++depth;
        }
        else if ((c == ')' || c == ']' || c == '}') && !open.empty())
        {
            size_t from = open.back() + 1;
            open.pop_back();
            --depth;
            if (c != '}' && i > from)
            {
                pieces.expressions.push_back({from, i});
                // each argument at this level, split at commas outside inner brackets
                int inner = 0;
                size_t argument = from;
                for (size_t k = from; k < i; ++k)
                {
                    size_t past = SkipQuoted(text, k);
                    if (past != k)
                    {
                        k = past - 1;
                        continue;
                    }
                    if (text[k] == '(' || text[k] == '[' || text[k] == '{')
                        ++inner;
                    else if (text[k] == ')' || text[k] == ']' || text[k] == '}')
                        --inner;
                    else if (text[k] == ',' && inner == 0)
                    {
                        if (k > argument)
                            pieces.expressions.push_back({argument, k});
                        argument = k + 1;
                    }
                }
                if (argument != from && i > argument)
                    pieces.expressions.push_back({argument, i});
            }
        }
        else if (c == '\n')
        {
            lineStarts.push_back(i + 1);
            depthAtLine.push_back(depth);
        }
        else if (c >= '0' && c <= '9' && (i == 0 || !IsNameChar(text[i - 1])))
        {
            size_t end = i + 1;
            while (end < n && (IsNameChar(text[end]) || text[end] == '.' ||
                               ((text[end] == '-' || text[end] == '+') && (text[end - 1] == 'e' || text[end - 1] == 'E'))))
                ++end;
            pieces.numbers.push_back({i, end});
            i = end;
            continue;
        }
        else if (IsNameChar(c) && (i == 0 || !IsNameChar(text[i - 1])))
        {
            size_t end = i;
            while (end < n && IsNameChar(text[end]))
                ++end;
            std::string word = text.substr(i, end - i);
            if (word == "local" || word == "function" || word == "class" || word == "foreach")
            {
                size_t k = end;
                while (k < n && (text[k] == ' ' || text[k] == '(' || text[k] == '\t'))
                    ++k;
                size_t nameEnd = k;
                while (nameEnd < n && IsNameChar(text[nameEnd]))
                    ++nameEnd;
                if (nameEnd > k && !(text[k] >= '0' && text[k] <= '9'))
                    pieces.names.push_back(text.substr(k, nameEnd - k));
            }
            i = end;
            continue;
        }
        ++i;
    }
    lineStarts.push_back(n + 1);
    depthAtLine.push_back(depth);
    // A statement runs from a line's start to the end of the first line at or after it where the
    // depth is back where it began, never going below it on the way (and within MaxStatementLines,
    // so that a text whose brackets never close costs no more than that per line).
    constexpr size_t MaxStatementLines = 200;
    const size_t lines = lineStarts.size() - 1;
    for (size_t first = 0; first < lines; ++first)
    {
        for (size_t last = first; last < lines && last < first + MaxStatementLines; ++last)
        {
            if (depthAtLine[last + 1] < depthAtLine[first])
                break;
            if (depthAtLine[last + 1] == depthAtLine[first])
            {
                size_t begin = lineStarts[first];
                size_t end = std::min(n, lineStarts[last + 1]);
                if (text.find_first_not_of(" \t\r\n", begin) < end)
                    pieces.statements.push_back({begin, end});
                break;
            }
        }
    }
    return pieces;
}

// Statements and expressions of the inputs seen so far, for splicing into others.
struct Pool
{
    static constexpr size_t Capacity = 4096;
    std::vector<std::string> statements;
    std::vector<std::string> expressions;

    static void Keep(std::vector<std::string>& into, std::string piece, std::mt19937& random)
    {
        if (piece.size() > 2048)
            return;
        if (into.size() < Capacity)
            into.push_back(std::move(piece));
        else
            into[random() % Capacity] = std::move(piece);
    }
};

Pool& SharedPool()
{
    static Pool pool;
    return pool;
}

// Whole calls that reach deep. {a} and {b} become names the input declares, {n} a number around
// a limit.
const char* const Idioms[] = {
    "{a}.writeblob({a});",
    "{a}.seek({a}.len()); {a}.writeblob({a});",
    "local b_ = blob({n}); b_.seek({n}); b_.writeblob(b_);",
    "local b_ = blob(); for (local i_ = 0; i_ < {n}; i_++) b_.writen(i_, 'i'); b_.seek(2); b_.writeblob(b_);",
    "{a}.extend({a});",
    "{a}.append({a});",
    "{a}.insert(0, {a});",
    "{a}.push({b});",
    "{a}.resize({n}, {a});",
    "for (local i_ = 0; i_ < {n}; i_++) {a}.append(i_);",
    "local a_ = []; for (local i_ = 0; i_ < {n}; i_++) a_.append(i_);",
    "local a_ = array({n}); a_.extend(a_); a_.insert(0, a_);",
    "local t_ = {}; for (local i_ = 0; i_ < {n}; i_++) t_[i_] <- {a};",
    "{a}[{n}] <- {b};",
    "{a}.rawset({b}, {a});",
    "delete {a}[{b}];",
    "{a}.wakeup({b});",
    "suspend({a});",
    "local t_ = newthread(function(x) { foreach (k, v in x) { local w = suspend(v); (@(q) q)([k, w]); } return x; });"
    " t_.call({a}); while (t_.getstatus() == \"suspended\") t_.wakeup({b});",
    "local t_ = newthread(function(x) { local o = []; while (true) { foreach (v in x) o.append({v = (@(q) q)(v)}); x = suspend(o); } });"
    " t_.call([{a}]); for (local i_ = 0; i_ < 4; i_++) t_.wakeup([{b}, i_]);",
    "{a}.call({b});",
    "{a}.acall([this, {b}]);",
    "{a}.bindenv({b})();",
    "resume {a};",
    "local g_ = (function(x) { foreach (v in x) yield v; })({a}); foreach (y in g_) {b} = y;",
    "foreach (k_, v_ in {a}) {b} = v_;",
    "{a}.sort(@(x, y) {a}.len() - {n});",
    "{a}.map(@(x) {a}.pop());",
    "{a}.apply(@(x) {a}.resize({n}));",
    "{a}.setdelegate({a});",
    "{a}.setdelegate({b});",
    "{a}.weakref().ref();",
    "local w_ = {a}.weakref(); {a} = null; w_.ref();",
    "collectgarbage();",
    "{a} = {a} + {a};",
    "local s_ = \"ab\"; for (local i_ = 0; i_ < {n}; i_++) s_ += s_;",
    "format(\"%{n}d%s\", {a}, {b});",
    "{a}.slice({n}, -{n});",
    "{a}.readblob({n});",
    "{a}.writen({n}, 'i');",
    "{a}.resize({n});",
    "local c_ = class { x = {n}; function _get(k) { return {a}; } function _set(k, v) { {a} = v; } }; c_().y = c_().z;",
    "::{a} <- {b};",
    "try { {a}({b}); } catch (e_) { {a} = e_; }",
    "{a} = clone {b};",
};

const char* const LimitNumbers[] = {
    "0", "1", "-1", "2", "3", "7", "8", "15", "16", "17", "31", "32", "33", "63", "64", "127", "128", "255", "256",
    "511", "512", "513", "1023", "1024", "1025", "2047", "2048", "4095", "4096", "65535", "65536", "16777216",
    "67108863", "67108864", "67108865", "268435455", "268435456", "268435457", "1073741824", "0x7fffffff",
    "-0x7fffffff", "(-0x7fffffff - 1)", "1e38", "1e39", "-1e39", "-0.0", "0.5", "1e-45",
};

struct Mutation
{
    std::string& text;
    std::mt19937& random;
    const Pieces& pieces;

    size_t Below(size_t bound) { return bound == 0 ? 0 : random() % bound; }
    template <typename T, size_t N>
    const T& Any(const T (&items)[N])
    {
        return items[Below(N)];
    }
    const Span* AnyOf(const std::vector<Span>& spans) { return spans.empty() ? nullptr : &spans[Below(spans.size())]; }

    std::string Name()
    {
        if (!pieces.names.empty() && Below(8) != 0)
            return pieces.names[Below(pieces.names.size())];
        static const char* const Fallback[] = {"this", "getroottable()", "[1, 2]", "{a = 1}", "blob(4)", "\"text\""};
        return Any(Fallback);
    }

    std::string Number()
    {
        std::string number = Any(LimitNumbers);
        if (Below(4) == 0)
            number = std::to_string(static_cast<int>(Below(4096)) - 16);
        return number;
    }

    // Where a statement may go: the start of one, or the end of the text.
    size_t StatementBoundary()
    {
        const Span* at = AnyOf(pieces.statements);
        return at && Below(5) != 0 ? at->begin : text.size();
    }

    void Insert(size_t at, const std::string& code)
    {
        std::string line = code;
        if (line.empty() || line.back() != '\n')
            line += '\n';
        if (at > 0 && at <= text.size() && text[at - 1] != '\n')
            line = "\n" + line;
        text.insert(at, line);
    }

    std::string Idiom()
    {
        std::string idiom = Any(Idioms);
        const std::string a = Name(), b = Name();
        for (size_t at; (at = idiom.find("{a}")) != std::string::npos;)
            idiom.replace(at, 3, a);
        for (size_t at; (at = idiom.find("{b}")) != std::string::npos;)
            idiom.replace(at, 3, b);
        for (size_t at; (at = idiom.find("{n}")) != std::string::npos;)
            idiom.replace(at, 3, Number());
        return idiom;
    }

    std::string Wrapped(const std::string& statement)
    {
        switch (Below(6))
        {
        case 0: return "for (local i_ = 0; i_ < " + Number() + "; i_++) {\n" + statement + "}\n";
        case 1: return "try {\n" + statement + "} catch (e_) {}\n";
        case 2:
            return "local t_ = newthread(function(x_) {\n" + statement +
                   "suspend(x_); return x_; });\nt_.call(1); t_.wakeup(2);\n";
        case 3: return "foreach (v_ in (function() {\n" + statement + "yield 1; yield 2; })()) {}\n";
        case 4: return "local f_ = function() {\n" + statement + "};\nf_(); f_();\n";
        default: return "foreach (i_, v_ in " + Name() + ") {\n" + statement + "}\n";
        }
    }

    bool Apply()
    {
        Pool& pool = SharedPool();
        switch (Below(9))
        {
        case 0:
            if (pool.statements.empty())
                return false;
            Insert(StatementBoundary(), pool.statements[Below(pool.statements.size())]);
            return true;
        case 1:
        {
            const Span* s = AnyOf(pieces.statements);
            if (!s || pool.statements.empty())
                return false;
            text.replace(s->begin, s->end - s->begin, pool.statements[Below(pool.statements.size())]);
            return true;
        }
        case 2:
        {
            const Span* e = AnyOf(pieces.expressions);
            if (!e)
                return false;
            std::string with = Below(3) == 0 ? Name()
                               : pool.expressions.empty() ? Number()
                                                          : pool.expressions[Below(pool.expressions.size())];
            text.replace(e->begin, e->end - e->begin, with);
            return true;
        }
        case 3:
        case 4: Insert(StatementBoundary(), Idiom()); return true;
        case 5:
        {
            const Span* number = AnyOf(pieces.numbers);
            if (!number)
                return false;
            text.replace(number->begin, number->end - number->begin, Number());
            return true;
        }
        case 6:
        {
            const Span* s = AnyOf(pieces.statements);
            if (!s)
                return false;
            std::string statement = text.substr(s->begin, s->end - s->begin);
            if (statement.empty() || statement.back() != '\n')
                statement += '\n';
            text.replace(s->begin, s->end - s->begin, Wrapped(statement));
            return true;
        }
        case 7:
        {
            const Span* s = AnyOf(pieces.statements);
            if (!s)
                return false;
            if (Below(2) == 0)
                Insert(s->end, text.substr(s->begin, s->end - s->begin));
            else
                text.erase(s->begin, s->end - s->begin);
            return true;
        }
        default: return false; // the engine's byte mutation, below
        }
    }
};

void Collect(const std::string& text, const Pieces& pieces, std::mt19937& random)
{
    Pool& pool = SharedPool();
    for (int k = 0; k < 4 && !pieces.statements.empty(); ++k)
    {
        const Span& s = pieces.statements[random() % pieces.statements.size()];
        Pool::Keep(pool.statements, text.substr(s.begin, s.end - s.begin), random);
    }
    for (int k = 0; k < 4 && !pieces.expressions.empty(); ++k)
    {
        const Span& e = pieces.expressions[random() % pieces.expressions.size()];
        Pool::Keep(pool.expressions, text.substr(e.begin, e.end - e.begin), random);
    }
}

size_t Emit(const std::string& text, uint8_t* data, size_t maxSize)
{
    size_t size = std::min(text.size(), maxSize);
    memcpy(data, text.data(), size);
    return size;
}

} // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    std::mt19937 random(seed);
    std::string text(reinterpret_cast<const char*>(data), size);
    Pieces pieces = Cut(text);
    Collect(text, pieces, random);
    const int rounds = 1 + static_cast<int>(random() % 3);
    bool changed = false;
    for (int round = 0; round < rounds; ++round)
    {
        Mutation mutation{text, random, pieces};
        if (mutation.Apply())
        {
            changed = true;
            pieces = Cut(text);
        }
    }
    if (!changed && LLVMFuzzerMutate)
    {
        size_t mutated = Emit(text, data, maxSize);
        return LLVMFuzzerMutate(data, mutated, maxSize);
    }
    return Emit(text, data, maxSize);
}

// Statements of the first input up to a point, then statements of the second from a point.
extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* data1, size_t size1, const uint8_t* data2, size_t size2,
                                            uint8_t* out, size_t maxOutSize, unsigned int seed)
{
    std::mt19937 random(seed);
    const std::string first(reinterpret_cast<const char*>(data1), size1);
    const std::string second(reinterpret_cast<const char*>(data2), size2);
    const Pieces firstPieces = Cut(first), secondPieces = Cut(second);
    size_t cutFirst = first.size(), cutSecond = 0;
    if (!firstPieces.statements.empty())
        cutFirst = firstPieces.statements[random() % firstPieces.statements.size()].end;
    if (!secondPieces.statements.empty())
        cutSecond = secondPieces.statements[random() % secondPieces.statements.size()].begin;
    return Emit(first.substr(0, cutFirst) + "\n" + second.substr(cutSecond), out, maxOutSize);
}
