/*
 * Decodes and encodes JPEG between memory blocks through libjpeg, replacing its file source, file
 * destination and error handling with memory-based hooks. Each entry point installs an error
 * manager whose exit hook logs the message and longjmps back to the setjmp in that entry point,
 * which destroys the library state and frees any pixel block. Decoding hands the whole input over
 * in one fill, checks the header's claims against the input size and the picture limits, asks the
 * caller's admit callback, then reads RGBA rows one at a time. Encoding gathers output in a chunk
 * from the library's image pool and copies each chunk into the caller's block.
 */
#include "core/picture/nJpegMemory.h"

#include "core/base/nLog.h"
#include "core/picture/nPicture.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

namespace
{

// Size of the staging chunk the destination fills; each full chunk is copied to the target in one
// piece.
constexpr size_t ChunkSize = 4096;
// Beyond this the library's own work buffers fail with its out-of-memory error.
constexpr long LibraryMemoryLimit = 512L << 20;

// base must stay the first member: the hooks cast info->err back to ErrorManager to reach the jump
// buffer.
struct ErrorManager
{
    jpeg_error_mgr base;
    jmp_buf jump;
};

void LogMessage(j_common_ptr info, const char* prefix)
{
    // JMSG_LENGTH_MAX is the longest message format_message writes, so the stack buffer always
    // holds it.
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    nLogHolder::Get() << prefix << "Jpeglib: " << message << "\n";
}

// Never returns to the library: control resumes at the setjmp of the entry point that installed
// this manager, which then returns 0.
[[noreturn]] void ErrorExit(j_common_ptr info)
{
    LogMessage(info, "[!] ");
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Warnings, such as the end-of-file warning below, are only logged with "[*]" and decoding goes
// on.
void OutputMessage(j_common_ptr info)
{
    LogMessage(info, "[*] ");
}

void InstallErrorManager(ErrorManager& manager)
{
    // The standard manager supplies every other hook and the message table; only the exit and
    // output hooks are replaced.
    jpeg_std_error(&manager.base);
    manager.base.error_exit = ErrorExit;
    manager.base.output_message = OutputMessage;
}

// base must stay first so info->src can be cast back; data and size hold what has not yet been
// handed to the library.
struct MemorySource
{
    jpeg_source_mgr base;
    const uint8_t* data;
    size_t size;
    bool startOfFile;
};

// Fed to the library each time it asks for bytes past the end of the block.
const JOCTET EndOfImage[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr info)
{
    reinterpret_cast<MemorySource*>(info->src)->startOfFile = true;
}

// The whole block is handed over at once; past its end the library gets an end-of-image code
// so that a truncated file decodes what it holds.
boolean FillInputBuffer(j_decompress_ptr info)
{
    MemorySource* source = reinterpret_cast<MemorySource*>(info->src);
    // The first fill hands over everything and zeroes size, so a later fill always lands here; on
    // the very first fill an empty block raises JERR_INPUT_EMPTY, which longjmps.
    if (source->size == 0)
    {
        if (source->startOfFile)
            ERREXIT(info, JERR_INPUT_EMPTY);
        WARNMS(info, JWRN_JPEG_EOF);
        source->base.next_input_byte = EndOfImage;
        source->base.bytes_in_buffer = sizeof(EndOfImage);
    }
    else
    {
        source->base.next_input_byte = source->data;
        source->base.bytes_in_buffer = source->size;
        source->size = 0;
    }
    source->startOfFile = false;
    return TRUE;
}

// Skipping past the buffer drains it and refills; since the data is already handed over, the
// refill yields the end marker. Example: 100 bytes left, skip 150: count drops to 50, the refill
// gives EndOfImage, and the skip stops there unfinished.
void SkipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = info->src;
    while (size_t(count) > source->bytes_in_buffer)
    {
        count -= long(source->bytes_in_buffer);
        source->bytes_in_buffer = 0;
        FillInputBuffer(info);
        if (source->next_input_byte == EndOfImage)
            return; // nothing left to skip over
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= size_t(count);
}

void TermSource(j_decompress_ptr) {}

// buffer is the staging chunk; target and capacity describe the caller's block; size points at the
// caller's count, raised as chunks are copied.
struct MemoryDestination
{
    jpeg_destination_mgr base;
    JOCTET* buffer;
    uint8_t* target;
    size_t capacity;
    size_t* size;
};

void InitDestination(j_compress_ptr info)
{
    MemoryDestination* destination = reinterpret_cast<MemoryDestination*>(info->dest);
    // Allocated in JPOOL_IMAGE, so the library releases it with the compress object and no path
    // frees it here.
    destination->buffer = static_cast<JOCTET*>(
        (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, ChunkSize));
    destination->base.next_output_byte = destination->buffer;
    destination->base.free_in_buffer = ChunkSize;
}

void CopyOut(j_compress_ptr info, size_t count)
{
    MemoryDestination* destination = reinterpret_cast<MemoryDestination*>(info->dest);
    // Written as a subtraction so size + count cannot overflow. Example: capacity 10000, 8192
    // already copied, a 4096 chunk: 1808 < 4096, so JERR_FILE_WRITE longjmps to the encoder's
    // setjmp.
    if (destination->capacity - *destination->size < count)
        ERREXIT(info, JERR_FILE_WRITE);
    std::memcpy(destination->target + *destination->size, destination->buffer, count);
    *destination->size += count;
}

boolean EmptyOutputBuffer(j_compress_ptr info)
{
    CopyOut(info, ChunkSize);
    info->dest->next_output_byte = reinterpret_cast<MemoryDestination*>(info->dest)->buffer;
    info->dest->free_in_buffer = ChunkSize;
    return TRUE;
}

void TermDestination(j_compress_ptr info)
{
    // Copies the partly filled last chunk: ChunkSize minus the free space is the bytes written
    // into it.
    CopyOut(info, ChunkSize - info->dest->free_in_buffer);
}

bool IsSupportedColourSpace(const jpeg_decompress_struct& info)
{
    // Grey must have one component, YCbCr or RGB three; CMYK and YCCK files and mismatched counts
    // are refused.
    return (info.jpeg_color_space == JCS_GRAYSCALE && info.num_components == 1) ||
           ((info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB) &&
            info.num_components == 3);
}

} // namespace

int JpegDecodeMemory(const uint8_t* data, size_t size, uint8_t** pixels, uint32_t* width, uint32_t* height,
                     JpegAdmitSize admit, void* context)
{
    jpeg_decompress_struct info;
    ErrorManager errors;
    MemorySource source;
    // volatile so that, after a longjmp, the handler sees the block pointer stored before the
    // error and frees it.
    uint8_t* volatile block = nullptr;
    info.err = &errors.base;
    InstallErrorManager(errors);
    if (setjmp(errors.jump))
    {
        jpeg_destroy_decompress(&info);
        std::free(block);
        return 0;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = LibraryMemoryLimit;
    source.base.init_source = InitSource;
    source.base.fill_input_buffer = FillInputBuffer;
    source.base.skip_input_data = SkipInputData;
    source.base.resync_to_restart = jpeg_resync_to_restart;
    source.base.term_source = TermSource;
    // An empty buffer makes the library's first read call FillInputBuffer.
    source.base.next_input_byte = nullptr;
    source.base.bytes_in_buffer = 0;
    source.data = data;
    source.size = size;
    source.startOfFile = true;
    info.src = &source.base;

    jpeg_read_header(&info, TRUE);
    // Computed in 64 bits so that two 32-bit sides cannot overflow.
    const uint64_t pixelCount = uint64_t(info.image_width) * info.image_height;
    // Huffman coding spends at least one bit on each 8 x 8 block, so a file holds at most 512
    // pixels per byte: a header that claims more describes data the file cannot hold. Arithmetic
    // coding can spend far less on a flat block, so those files get the bound of the other
    // compressed formats, which still refuses a few hundred bytes that claim a gigapixel.
    const uint64_t pixelsPerByte = info.arith_code ? nPicture::MaxPixelsPerByte : 512;
    // Example: 1000 Huffman-coded bytes hold at most 512000 pixels, so a header claiming 1000x1000
    // is refused.
    const bool holdable = pixelCount <= uint64_t(size) * pixelsPerByte;
    // pixelCount * 4 is the size of the RGBA block that would be allocated.
    if (!IsSupportedColourSpace(info) || !holdable || pixelCount * 4 > nPicture::MaxBlockBytes)
    {
        if (!IsSupportedColourSpace(info))
            nLogHolder::Get() << "[!] Jpeglib: pictures of " << info.num_components
                              << " components in this colour space are not supported.\n";
        else
            nLogHolder::Get() << "[!] Jpeglib: a " << unsigned(info.image_width) << "x"
                              << unsigned(info.image_height) << " picture cannot be read from "
                              << unsigned(size) << " bytes.\n";
        jpeg_destroy_decompress(&info);
        return 0;
    }
    // Asked after the header and before start_decompress, so a refused size costs no decoding
    // work.
    if (admit && !admit(context, info.image_width, info.image_height))
    {
        jpeg_destroy_decompress(&info);
        return 0;
    }
    // Four bytes per pixel with alpha set to 255, matching the RGBA rows the header promises.
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    const size_t pitch = size_t(info.output_width) * 4;
    // From the C heap, so JpegFreePixels and the error path release it with free.
    block = static_cast<uint8_t*>(std::malloc(pitch * info.output_height));
    if (!block)
    {
        nLogHolder::Get() << "[!] Jpeglib: failed to allocate " << unsigned(info.output_width) << "x"
                          << unsigned(info.output_height) << " pixels.\n";
        jpeg_destroy_decompress(&info);
        return 0;
    }
    // One row per call; an error midway longjmps, and the handler frees the partial block.
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = block + size_t(info.output_scanline) * pitch;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    *pixels = block;
    *width = info.output_width;
    *height = info.output_height;
    jpeg_destroy_decompress(&info);
    return 1;
}

void JpegFreePixels(uint8_t* pixels)
{
    std::free(pixels);
}

int JpegEncodeMemory(uint8_t* target, size_t capacity, size_t* size, int quality, const uint8_t* pixels,
                     uint32_t width, uint32_t height)
{
    jpeg_compress_struct info;
    ErrorManager errors;
    MemoryDestination destination;
    *size = 0;
    info.err = &errors.base;
    InstallErrorManager(errors);
    if (setjmp(errors.jump))
    {
        jpeg_destroy_compress(&info);
        return 0;
    }
    jpeg_create_compress(&info);
    destination.base.init_destination = InitDestination;
    destination.base.empty_output_buffer = EmptyOutputBuffer;
    destination.base.term_destination = TermDestination;
    destination.buffer = nullptr;
    destination.target = target;
    destination.capacity = capacity;
    destination.size = size;
    info.dest = &destination.base;

    // Set before jpeg_set_defaults, which reads the input colour space to choose its defaults.
    info.in_color_space = JCS_RGB;
    info.input_components = 3;
    info.image_width = width;
    info.image_height = height;
    jpeg_set_defaults(&info);
    info.err->trace_level = 0;
    // Float DCT, optimised Huffman tables, quality without forcing baseline tables, and a
    // progressive scan script.
    info.dct_method = JDCT_FLOAT;
    info.optimize_coding = TRUE;
    jpeg_set_quality(&info, quality, FALSE);
    jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    const size_t pitch = size_t(width) * 3;
    while (info.next_scanline < info.image_height)
    {
        // The library's row type is non-const; the rows are only read while compressing.
        JSAMPROW row = const_cast<JSAMPROW>(pixels + size_t(info.next_scanline) * pitch);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return 1;
}
