#include "common/diagnostics.hpp"

namespace kestrova {

DiagnosticSink& null_sink() {
    static NullSink sink;
    return sink;
}

}  // namespace kestrova
