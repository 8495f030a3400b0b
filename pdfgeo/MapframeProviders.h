#pragma once
// Map-frame providers: one reader per georeference encoding of PDF pages,
// held in one process-wide registry in the order in which pages run them.
// Host user-interface thread only.

#include "toolkit/TypedVec.h"

#include <memory>
#include <vector>

namespace vantorel::acrokit {

class PdflGeoPage;
class PdflMapframe;

class PdflMapframeProvider {
public:
    PdflMapframeProvider() = default;
    PdflMapframeProvider(const PdflMapframeProvider&) = delete;
    PdflMapframeProvider& operator=(const PdflMapframeProvider&) = delete;
    virtual ~PdflMapframeProvider();

    // The encoding kind (MapframeKind). A page runs the provider when the
    // bitwise AND of the kind and its document's encodings mask is not 0.
    virtual int kind() const = 0;
    // The map frames the page's encoding yields, in reading order; owned by
    // the caller. Map frames with an error text are left out.
    std::vector<std::unique_ptr<PdflMapframe>> mapframesFor(PdflGeoPage& page) const;

    // The registry, made and filled on first use (not locked: the first
    // document is opened on the user-interface thread); it owns the
    // providers until the process ends.
    static const toolkit::TypedVec<PdflMapframeProvider>& registry();

protected:
    // The provider's reader.
    virtual std::vector<std::unique_ptr<PdflMapframe>> readMapframes(PdflGeoPage& page) const = 0;
};

// The ISO 32000 geospatial encoding: forms whose "Measure" is of subtype
// GEO, in the order of the page's XObject dictionary, then viewports of
// "VP" with such a measure.
class IsoMapframeProvider : public PdflMapframeProvider {
public:
    ~IsoMapframeProvider() override;
    int kind() const override;

protected:
    std::vector<std::unique_ptr<PdflMapframe>> readMapframes(PdflGeoPage& page) const override;
};

// The HYX encoding: the dictionaries of the page's "HYXDict" entry (one
// dictionary or an array of them), the last one first; a map frame without
// a neatline gets the page's crop box.
class HyxMapframeProvider : public PdflMapframeProvider {
public:
    ~HyxMapframeProvider() override;
    int kind() const override;

protected:
    std::vector<std::unique_ptr<PdflMapframe>> readMapframes(PdflGeoPage& page) const override;
};

// The own entries of 3-D annotations: the page's "PXRW:GEO" array, one map
// frame per readable entry, in array order.
class PdflGeoMapframeProvider : public PdflMapframeProvider {
public:
    ~PdflGeoMapframeProvider() override;
    int kind() const override;

protected:
    std::vector<std::unique_ptr<PdflMapframe>> readMapframes(PdflGeoPage& page) const override;
};

} // namespace vantorel::acrokit
