#pragma once
// Records of one ENSDF data set. Text fields are blank-trimmed copies of their
// card columns; an all-blank field is the empty string.

#include <memory>
#include <string>
#include <vector>

namespace kestrova::ensdf {

// Relation codes of a secondary field: 0 "=", 1 "~", 2 "<", 3 "<=", 4 ">", 5 ">=".
struct SecondaryField {
    int isym = -1;      // quantity number
    int relation = 0;   // relation code
    std::string value;  // value text (uncertainty digits wrapped in "{I..}")
    std::string text;   // second text, set by views; empty until then

    SecondaryField() = default;
    SecondaryField(int q, int rel, std::string v) : isym(q), relation(rel), value(std::move(v)) {}
};

using SecondaryFields = std::vector<SecondaryField>;

// A comment record, a band definition or a comment the reader generates.
struct Comm {
    char c = 'C';            // comment kind: upper-cased column 7 ("C", "D", "T", "P")
    char rtype = ' ';        // record type commented: upper-cased column 8 (blank: general)
    char psym = ' ';         // upper-cased column 9
    std::vector<int> isym;   // at most 8 quantity numbers
    std::vector<char> falg;  // one flag character per isym entry (0 = no flag)
    std::string ctext;       // the comment text
    int indx = -1;           // record the comment belongs to; -1 = all records of its type
    int ib = -1;             // band number when the comment defines a band
    char footnote = 0;       // footnote symbol, assigned by views that print footnotes
};

struct HRec {
    int type = 6;  // FUL 0, ERR 1, UPD 2, HIS 3, SDB 4, DEC 5, other or none 6
    // An absent text is empty; has_* tells whether the item was present.
    std::string dat, cit, aut, cut;
    bool has_dat = false, has_cit = false, has_aut = false, has_cut = false;
    std::string pub, date;  // from the identification record
    std::vector<std::string> com;
};

struct NRec {
    std::string NR, DNR, NT, DNT, BR, BRpc, DBR, NB, DNB, NP, DNP;
    SecondaryFields sf;
};

// Production normalization; an absent text is std::nullopt-like: empty with
// its has_ flag clear.
struct PNRec {
    std::string NR, DNR, NT, DNT, NB, DNB, NP, DNP;
    bool has_NR = false, has_DNR = false, has_NT = false, has_DNT = false;
    bool has_NB = false, has_DNB = false, has_NP = false, has_DNP = false;
    char reserved = 0;
    char option = '3';
};

struct QRec {
    std::string QM, DQM, SN, DSN, SP, DSP, QA, DQA, QREF;
    SecondaryFields sf;
};

struct PRec {
    std::string nucid;  // NUCID characters 1-4 as written, the fifth in lower case
    std::string E, DE, J, T, DT, QP, DQP;
    int A = 0;
    int Z = -1;
    SecondaryFields sf;
};

struct Xref {
    char letter = ' ';
    std::string dsid;
};

struct Level {
    std::string E, DE, J, T, DT, L, S, DS;
    char flag = ' ';   // comment-flag character
    char ms = ' ';     // metastable character ("G" on the ground level)
    char q = ' ';      // "Q" when questionable
    std::string xref;  // cross-reference text
    bool has_xref = false;
    float energy = 0.0f;  // keV, letter offsets resolved
    SecondaryFields sf;
    int first_gamma = 0;    // index of its first gamma in the gamma array
    int first_feeding = 0;  // index of its first feeding gamma in the gamma order
    int first_decay = 0;    // index of its first decay in the decay array
    int n_parents = 0;      // parent records read before it
    int band = 0;           // 0 = in no band
};

struct Gamma {
    std::string E, DE, RI, DRI, M, MR, DMR, CC, DCC, TI, DTI;
    char q = ' ';
    char coin = ' ';
    std::string xref;
    bool has_xref = false;
    float energy = 0.0f;
    bool has_energy = false;  // E gave a number
    int initial = 0;
    int final = -1;      // -1 = unplaced
    SecondaryFields sf;  // the first is always FLAG "=" column 77
};

struct Decay {
    std::string E, DE;
    std::string IB, DIB;       // intensity (IB, IA or IP) and its uncertainty
    std::string HF, DHF;       // alpha
    std::string IE, DIE;       // EC/beta-plus
    std::string LOGFT, DFT;    // beta
    std::string TI, DTI;       // EC/beta-plus
    std::string UN;            // beta
    char particle = ' ';       // other decays: column 9
    std::string EI, T, DT, L;  // other decays
    char coin = ' ';
    char q = ' ';
    int level = -1;      // level it feeds
    SecondaryFields sf;  // the first is always FLAG "=" column 77
    bool computed_energy = false;
};

}  // namespace kestrova::ensdf
