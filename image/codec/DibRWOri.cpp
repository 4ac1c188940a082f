// Placeholder dispatcher until the real codecs land: every read fails cleanly.
#include "image/codec/DibReaderWriter.h"

namespace {
class CDibRWOri final : public CDibReaderWriter {
public:
    int Probe(CRawImage &, const KXChar *, int) override { return 0; }
    int ReadMemory(CRawImage &, const uint8_t *, size_t, int) override { return 0; }
    int Read(CRawImage &, const KXChar *, int) override { return 0; }
    int Write(const CRawImage &, const KXChar *, int) override { return 0; }
    int GetInfo(const KXChar *, int *, int *, int *, int *, int *) override { return 0; }
};
}  // namespace

std::unique_ptr<CDibReaderWriter> MakeDefaultCodec() { return std::make_unique<CDibRWOri>(); }
