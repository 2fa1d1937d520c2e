#pragma once
// The table of named quantities: every ENSDF quantity keyword with its
// internal name and its marked-up display label.

#include <string_view>

namespace kestrova::ensdf {

inline constexpr int kQuantitySlots = 198;

// Quantity numbers the reader and the views use by name (positions in the
// table). The full table lives in quantities.cpp.
enum Quantity : int {
    kQ_E = 0,
    kQ_DE,
    kQ_J,
    kQ_T,
    kQ_DT,
    kQ_L,
    kQ_S,
    kQ_DS,
    kQ_C,
    kQ_MS,
    kQ_Q,
    kQ_BAND,
    kQ_RI,
    kQ_DRI,
    kQ_M,
    kQ_MR,
    kQ_DMR,
    kQ_CC,
    kQ_DCC,
    kQ_TI,
    kQ_DTI,
    kQ_COIN,
    kQ_IB,
    kQ_DIB,
    kQ_LOGFT,
    kQ_DFT,
    kQ_UN,
    kQ_IE,
    kQ_DIE,
    kQ_IP,
    kQ_DIP,
    kQ_ED,
    kQ_IA,
    kQ_DIA,
    kQ_HF,
    kQ_DHF,
    kQ_QM = 36,
    kQ_DQM,
    kQ_SN,
    kQ_DSN,
    kQ_SP,
    kQ_DSP,
    kQ_QA,
    kQ_DQA,
    kQ_QREF,
    kQ_QP,
    kQ_DQP,
    kQ_NR,
    kQ_DNR,
    kQ_NT,
    kQ_DNT,
    kQ_BR,
    kQ_DBR,
    kQ_NB,
    kQ_DNB,
    kQ_NP,
    kQ_DNP,
    kQ_pcEC,
    kQ_pcBp,
    kQ_pcEC_pcBp,
    kQ_pcBm,
    kQ_pcIT,
    kQ_pcSF,
    kQ_pcA,
    kQ_pcP,
    kQ_pcN,
    kQ_pcBmN,
    kQ_pcBm2N,
    kQ_pcBm3N,
    kQ_pcBm4N,
    kQ_G,
    kQ_MOME1,
    kQ_MOME2,
    kQ_MOME3,
    kQ_MOME4,
    kQ_MOMM1,
    kQ_MOMM2,
    kQ_MOMM3,
    kQ_CONF,
    kQ_BE1,
    kQ_BE2,
    kQ_BE3,
    kQ_BE4,
    kQ_B2,
    kQ_B3,
    kQ_ISPIN,
    kQ_ISPINZ,
    kQ_WIDTH,
    kQ_WIDTHG,
    kQ_WIDTHG0,
    kQ_WIDTHN,
    kQ_WIDTHP,
    kQ_WIDTHA,
    kQ_XREF,
    kQ_FLAG,
    kQ_BE1W,
    kQ_BE2W,
    kQ_BE3W,
    kQ_BE4W,
    kQ_BM1,
    kQ_BM2,
    kQ_BM3,
    kQ_BM1W,
    kQ_BM2W,
    kQ_BM3W,
    kQ_CEK,
    kQ_CEL,
    kQ_CEL1,
    kQ_CEL2,
    kQ_CEL3,
    kQ_CEL4,
    kQ_ECC,
    kQ_KC,
    kQ_LC,
    kQ_L1C,
    kQ_L2C,
    kQ_L3C,
    kQ_L4C,
    kQ_EKC,
    kQ_ELC,
    kQ_EL1C,
    kQ_KrL,
    kQ_MrL,
    kQ_L1rL2,
    kQ_KrT,
    kQ_LrT,
    kQ_MrT,
    kQ_CE,
    kQ_FL,
    kQ_EAV,
    kQ_CK,
    kQ_CL,
    kQ_CM,
    kQ_CLp,
    kQ_CMp,
    kQ_ECK,
    kQ_ECL,
    kQ_ECM,
    kQ_ECLp,
    kQ_CKrT,
    kQ_CLrT,
    // Slots 141-183 have no name. The quantities without a keyword (table
    // columns and footnote targets only) fill the last slots of the table.
    kQ_Comments = 184,
    kQ_JPII,
    kQ_JPIF,
    kQ_EA,
    kQ_EB,
    kQ_EE,
    kQ_EG,
    kQ_DI,
    kQ_EL,
    kQ_TI_NT,     // "TI*NT"
    kQ_TI_NT_BR,  // "TI*NT*BR"
    kQ_RI_NT_BR,  // "RI*NT*BR"
    kQ_IBP,
    kQ_TIEC,
};
static_assert(kQ_TIEC == kQuantitySlots - 1);

// Number of the first slot of the keyword-less quantities.
inline constexpr int kFirstKeywordless = kQ_Comments;

// Looks up a keyword as written in a record, without regard to case. The
// keyword must stand whole: it ends at the end of `text`, a blank, "$", "(",
// ",", "=", "<" or ">" (so that "MOME2<0.1" reads as MOME2). Allocates
// nothing. Returns the quantity number and stores the keyword's length in
// *length, or returns -1.
int quantity_lookup(std::string_view text, int* length = nullptr);

// Looks up a quantity by its internal name ("QM", "pcEC", "EG", "TI*NT", ...),
// exactly; -1 when unknown.
int quantity_by_name(std::string_view name);

// Keyword as written in records ("" for slots without one), internal name and
// display label ("" for unnamed slots). Out-of-range numbers give "".
std::string_view quantity_keyword(int q);
std::string_view quantity_name(int q);
std::string_view quantity_label(int q);

// Frequently used slot numbers (the same as kQ_EG, kQ_XREF, kQ_FLAG, kQ_FL).
int quantity_EG();
int quantity_XREF();
int quantity_FLAG();
int quantity_FL();

}  // namespace kestrova::ensdf
