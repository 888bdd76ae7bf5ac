// Arbitrary bytes through the scanner, delivered in every way a host can
// deliver them, must come out exactly as the reference replacement.
//
// Input layout (FuzzedDataProvider): the delivery and the capacity are
// taken from the end of the data, the text is everything else.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "br2nl.h"
#include "buffer/scan_state.h"
#include "testing/reference.h"

namespace {

// Every path of the scanner depends only on the few bytes of an unfinished
// tag and on where the 8192-byte reads and the capacity split the text.
// 64 KiB crosses the read size and the 16384-byte default store several
// times; longer inputs repeat those paths while each run gets slower, and
// a buffer of capacity 1 refills every byte or two.
constexpr std::size_t kMaxInput = 64 * 1024;

enum class Delivery {
    kStream,      // yyin set, the first yylex() creates its default buffer
    kHostBuffer,  // yy_create_buffer() of the chosen capacity on the stream
    kTerminal,    // the same, read one line per refill as from a terminal
    kPartialReads,  // the same, read as it arrives, `capacity` bytes at most per stdio read
    kScanBytes,
    kScanString,  // the text before its first NUL
    kScanBuffer,  // the text and two NULs, scanned in place
    kMaxValue = kScanBuffer,
};

// Scans to the end and returns everything written to yyout.
std::string scan(Delivery delivery, int capacity, std::string& text) {
    char* out = nullptr;
    std::size_t out_size = 0;
    yyout = open_memstream(&out, &out_size);

    std::FILE* in = nullptr;
    switch (delivery) {
    case Delivery::kStream:
        in = fmemopen(text.data(), text.size(), "r");
        yyin = in;
        break;
    case Delivery::kHostBuffer:
    case Delivery::kTerminal:
    case Delivery::kPartialReads: {
        in = fmemopen(text.data(), text.size(), "r");
        YY_BUFFER_STATE b = yy_create_buffer(in, capacity);
        b->yy_is_interactive = delivery == Delivery::kTerminal;
        if (delivery == Delivery::kPartialReads) {
            // A small stdio buffer makes every refill short, as a slow pipe would.
            std::setvbuf(in, nullptr, _IOFBF, static_cast<std::size_t>(capacity));
            b->yy_is_interactive = br2nl::READ_AVAILABLE;
        }
        yy_switch_to_buffer(b);
        break;
    }
    case Delivery::kScanBytes:
        yy_scan_bytes(text.data(), static_cast<int>(text.size()));
        break;
    case Delivery::kScanString:
        yy_scan_string(text.c_str());
        break;
    case Delivery::kScanBuffer:
        text.append(2, '\0');
        if (!yy_scan_buffer(text.data(), text.size())) std::abort();
        break;
    }

    if (yylex() != 0) std::abort();
    // At the end of input a further call finds nothing more.
    if (yylex() != 0) std::abort();

    yy_delete_buffer(br2nl::yy_current_buffer);
    yyin = nullptr;
    if (in) std::fclose(in);
    std::fclose(yyout);
    yyout = nullptr;
    std::string result(out, out_size);
    std::free(out);
    return result;
}

}  // namespace

extern "C" int yywrap() { return 1; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInput) return -1;
    FuzzedDataProvider provider(data, size);
    const auto delivery = provider.ConsumeEnum<Delivery>();
    // 0 stands for the default capacity; 1 to 8 make the store grow.
    int capacity = provider.ConsumeIntegralInRange(0, 8);
    if (capacity == 0) capacity = br2nl::DEFAULT_BUFFER_SIZE;
    std::string text = provider.ConsumeRemainingBytesAsString();

    const std::string expected = br2nl::testing::reference_br2nl(
        delivery == Delivery::kScanString ? text.substr(0, text.find('\0')) : text);

    if (scan(delivery, capacity, text) != expected) std::abort();
    return 0;
}
