/*
 * Fuzz target for the results address: it must begin with the fixed prefix, carry a canonical
 * form-encoded query and decode back to the keywords, a space and the file type's term. A failed
 * check aborts, which the fuzzer reports as a crash.
 */
#include "tests/unit/FormDecoding.h"
#include "search/SearchAddresses.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// The first byte picks the file-type index (including out-of-range ones);
// the rest are the keyword bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // Through int8_t, bytes from 0x80 up turn negative: 0xFF gives -1.
    const int index = static_cast<int>(static_cast<int8_t>(data[0]));
    const std::string keywords(reinterpret_cast<const char *>(data + 1), size - 1);

    const std::string prefix = search::resultsPrefix();
    const std::string address = search::resultsAddress(keywords, index);
    if (address.compare(0, prefix.size(), prefix) != 0)
        std::abort();
    const std::string_view query = std::string_view(address).substr(prefix.size());
    if (!isCanonicalFormEncoding(query))
        std::abort();
    const auto decoded = formDecode(query);
    if (!decoded || *decoded != keywords + " " + std::string(search::fileTypeTerm(index)))
        std::abort();
    return 0;
}
