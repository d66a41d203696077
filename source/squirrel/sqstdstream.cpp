/*
 * Binds the stream methods that blob and file share to the SQStream interface. Each native first
 * turns argument 1 into a stream through sqstdGetStream, then turns its script arguments into
 * fixed-width binary reads or writes, seeks or queries on that stream. All the methods sit in
 * kStreamMethods. From that table sqstdPushStreamClass builds the base class once, keeps it in the
 * registry under "sqstd.stream", and pushes the kept class on later calls.
 */
#include "squirrel/sqstdstream.h"

#include "squirrel/sqlimits.h"
#include "squirrel/sqstdblob.h"
#include "squirrel/sqstdregister.h"

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

// Only the anchor's address is used, as a type tag that no other object can share; its value never
// matters.
static int kStreamTagAnchor;
const SQUserPointer sqstdStreamTag = &kStreamTagAnchor;

SQStream* sqstdGetStream(HSQUIRRELVM v, SQInteger idx) {
    SQUserPointer p = nullptr;
    // This fails for any object that is not an instance carrying sqstdStreamTag. A null user
    // pointer is an instance whose native part was never set; both are refused with the same
    // error.
    if (SQ_FAILED(sq_getinstanceup(v, idx, &p, sqstdStreamTag)) || !p) {
        sq_throwerror(v, "invalid stream object");
        return nullptr;
    }
    // After either failure the error is already raised, so callers only need to return SQ_ERROR.
    SQStream* stream = static_cast<SQStream*>(p);
    if (!stream->IsValid()) {
        sq_throwerror(v, "the stream is invalid");
        return nullptr;
    }
    return stream;
}

namespace {

// A number cut short by the end of the stream is an error; the bytes there were are read, as
// the language's streams do.
SQInteger ReadExactly(HSQUIRRELVM v, SQStream* s, void* buffer, SQInteger size) {
    if (s->Read(buffer, size) == size) return SQ_OK;
    return sq_throwerror(v, "io error");
}

template <typename T>
SQInteger ReadInteger(HSQUIRRELVM v, SQStream* s) {
    // The value is left uninitialised: it is pushed only after ReadExactly has filled all
    // sizeof(T) bytes.
    T value;
    if (SQ_FAILED(ReadExactly(v, s, &value, sizeof(value)))) return SQ_ERROR;
    // Signed types sign-extend and unsigned ones zero-extend: the bytes FF FF read as 's' give -1,
    // and read as 'w' give 65535.
    sq_pushinteger(v, (SQInteger)value);
    return 1;
}

// A double beyond the range of the script float becomes an infinity rather than an undefined
// conversion.
SQFloat ToScriptFloat(double value) {
    // For example, 1e39 read with 'd' is above FLT_MAX and comes out as +infinity. A NaN fails
    // both tests and reaches the cast unchanged.
    if (value > FLT_MAX) return std::numeric_limits<SQFloat>::infinity();
    if (value < -FLT_MAX) return -std::numeric_limits<SQFloat>::infinity();
    return (SQFloat)value;
}

template <typename T>
SQInteger ReadFloat(HSQUIRRELVM v, SQStream* s) {
    T value;
    if (SQ_FAILED(ReadExactly(v, s, &value, sizeof(value)))) return SQ_ERROR;
    sq_pushfloat(v, ToScriptFloat(value));
    return 1;
}

// 'l' is the size of the script integer: 32 bits in this build.
SQInteger StreamReadN(HSQUIRRELVM v) {
    SQStream* s = sqstdGetStream(v, 1);
    if (!s) return SQ_ERROR;
    SQInteger format = 0;
    // The format is a character code such as 'i'; an unknown code falls to the default branch.
    sq_getinteger(v, 2, &format);
    switch (format) {
    case 'l':
    case 'i': return ReadInteger<int32_t>(v, s);
    case 's': return ReadInteger<int16_t>(v, s);
    case 'w': return ReadInteger<uint16_t>(v, s);
    case 'c': return ReadInteger<int8_t>(v, s);
    case 'b': return ReadInteger<uint8_t>(v, s);
    case 'f': return ReadFloat<float>(v, s);
    case 'd': return ReadFloat<double>(v, s);
    default: return sq_throwerror(v, "invalid format");
    }
}

template <typename T>
SQInteger WriteValue(HSQUIRRELVM v, SQStream* s, T value) {
    if (s->Write(&value, sizeof(value)) != (SQInteger)sizeof(value)) {
        return sq_throwerror(v, s->WriteError(sizeof(value)).c_str());
    }
    // Returning 0 pushes nothing, so the script receives null.
    return 0;
}

SQInteger StreamWriteN(HSQUIRRELVM v) {
    SQStream* s = sqstdGetStream(v, 1);
    if (!s) return SQ_ERROR;
    SQInteger format = 0;
    // The value is fetched both as an integer and as a float, so every branch of the switch has it
    // whatever number type the script passed.
    sq_getinteger(v, 3, &format);
    SQInteger i = 0;
    SQFloat f = 0;
    sq_getinteger(v, 2, &i);
    sq_getfloat(v, 2, &f);
    switch (format) {
    case 'l':
    case 'i': return WriteValue<int32_t>(v, s, i);
    // Narrow formats keep only the low bits: writen(300, 'b') writes (uint8_t)300 = 44, and
    // writen(200, 'c') writes -56.
    case 's': return WriteValue<int16_t>(v, s, (int16_t)i);
    case 'w': return WriteValue<uint16_t>(v, s, (uint16_t)i);
    case 'c': return WriteValue<int8_t>(v, s, (int8_t)i);
    case 'b': return WriteValue<uint8_t>(v, s, (uint8_t)i);
    case 'f': return WriteValue<float>(v, s, f);
    case 'd': return WriteValue<double>(v, s, (double)f);
    default: return sq_throwerror(v, "invalid format");
    }
}

// A short read gives a shorter blob; reading nothing at all (past the end, or a size of 0) is
// an error, as in the language. The data is gathered in chunks so that a huge size costs nothing
// unless the data is there.
SQInteger StreamReadBlob(HSQUIRRELVM v) {
    SQStream* s = sqstdGetStream(v, 1);
    if (!s) return SQ_ERROR;
    SQInteger size = 0;
    sq_getinteger(v, 2, &size);
    // The size is checked before any allocation, so a negative or oversized request never reaches
    // the read loop.
    if (size < 0) return sq_throwerror(v, "negative size");
    if (size > sqstdMaxBlobSize) return sq_throwerror(v, sqSizeTooBig("a blob", size, "bytes").c_str());
    // Example: with size 200000 and 70000 bytes left, the first pass reads a full 65536. The
    // second asks for 65536 but gets 4464, so the loop stops and the blob holds 70000 bytes.
    constexpr SQInteger kChunk = 65536;
    std::vector<unsigned char> data;
    while ((SQInteger)data.size() < size) {
        SQInteger want = size - (SQInteger)data.size();
        if (want > kChunk) want = kChunk;
        size_t old = data.size();
        data.resize(old + (size_t)want);
        SQInteger got = s->Read(data.data() + old, want);
        // A negative result from Read counts as nothing read, so the buffer shrinks back to the
        // bytes already gathered.
        data.resize(old + (size_t)(got > 0 ? got : 0));
        if (got < want) break;
    }
    // A size of 0 never enters the loop and lands here too.
    if (data.empty()) return sq_throwerror(v, "no data left to read");
    // sqstd_createblob pushes the new blob, which becomes the return value once the bytes are
    // copied in.
    SQUserPointer blob = sqstd_createblob(v, (SQInteger)data.size());
    if (!blob) return SQ_ERROR;
    if (!data.empty()) memcpy(blob, data.data(), data.size());
    return 1;
}

SQInteger StreamWriteBlob(HSQUIRRELVM v) {
    SQStream* s = sqstdGetStream(v, 1);
    if (!s) return SQ_ERROR;
    SQUserPointer data = nullptr;
    if (SQ_FAILED(sqstd_getblob(v, 2, &data))) return sq_throwerror(v, "blob expected");
    SQInteger size = sqstd_getblobsize(v, 2);
    // Short writes report the stream's own WriteError text, so a file can give a more specific
    // message than the default.
    if (s->Write(data, size) != size) return sq_throwerror(v, s->WriteError(size).c_str());
    return 0;
}

SQInteger StreamSeek(HSQUIRRELVM v) {
    SQStream* s = sqstdGetStream(v, 1);
    if (!s) return SQ_ERROR;
    SQInteger offset = 0;
    // When the origin is omitted it defaults to the beginning of the stream.
    SQInteger origin = 'b';
    sq_getinteger(v, 2, &offset);
    // The stack top counts the instance at slot 1, so a top above 2 means the origin argument was
    // passed.
    if (sq_gettop(v) > 2) sq_getinteger(v, 3, &origin);
    if (origin != 'b' && origin != 'c' && origin != 'e') return sq_throwerror(v, "invalid origin");
    // Scripts test the answer: 0 on success, -1 for a position outside the stream.
    sq_pushinteger(v, s->Seek(offset, origin) ? 0 : -1);
    return 1;
}

SQInteger StreamTell(HSQUIRRELVM v) {
    SQStream* s = sqstdGetStream(v, 1);
    if (!s) return SQ_ERROR;
    sq_pushinteger(v, s->Tell());
    return 1;
}

SQInteger StreamLen(HSQUIRRELVM v) {
    SQStream* s = sqstdGetStream(v, 1);
    if (!s) return SQ_ERROR;
    sq_pushinteger(v, s->Len());
    return 1;
}

SQInteger StreamEOS(HSQUIRRELVM v) {
    SQStream* s = sqstdGetStream(v, 1);
    if (!s) return SQ_ERROR;
    // The stream is at its end when 1 is returned; otherwise nothing is returned and the script
    // sees null.
    if (!s->EOS()) return 0;
    sq_pushinteger(v, 1);
    return 1;
}

SQInteger StreamFlush(HSQUIRRELVM v) {
    SQStream* s = sqstdGetStream(v, 1);
    if (!s) return SQ_ERROR;
    // Like eos: 1 on a successful flush, null otherwise.
    if (!s->Flush()) return 0;
    sq_pushinteger(v, 1);
    return 1;
}

// Each row is name, native, parameter count and type mask. A negative count sets a minimum, which
// makes seek's origin optional. writeblob's mask only asks for an instance; the native checks that
// it is a blob.
const SQRegFunction kStreamMethods[] = {
    {"readn", StreamReadN, 2, "xn"},
    {"writen", StreamWriteN, 3, "xnn"},
    {"readblob", StreamReadBlob, 2, "xn"},
    {"writeblob", StreamWriteBlob, 2, "xx"},
    {"seek", StreamSeek, -2, "xnn"},
    {"tell", StreamTell, 1, "x"},
    {"len", StreamLen, 1, "x"},
    {"eos", StreamEOS, 1, "x"},
    {"flush", StreamFlush, 1, "x"},
    {nullptr, nullptr, 0, nullptr}};

}  // namespace

SQRESULT sqstdPushStreamClass(HSQUIRRELVM v) {
    static const SQChar* const kRegistryKey = "sqstd.stream";
    // On a hit the cached class is left on the stack and nothing is rebuilt.
    if (SQ_SUCCEEDED(sqstdPushFromRegistry(v, kRegistryKey))) return SQ_OK;
    // The failed lookup leaves an error set on the VM; it is cleared before the class is built.
    sq_reseterror(v);
    if (SQ_FAILED(sqstdNewClass(v, SQFalse, sqstdStreamTag, kStreamMethods))) return SQ_ERROR;
    if (SQ_FAILED(sqstdStoreInRegistry(v, kRegistryKey))) {
        // The new class is popped so that a failure leaves the stack as it was before the call.
        sq_poptop(v);
        return SQ_ERROR;
    }
    return SQ_OK;
}
