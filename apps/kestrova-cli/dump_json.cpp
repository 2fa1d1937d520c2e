/*
 * Turns parsed ENSDF data into nlohmann::json trees and writes them out. datasets_json lists the
 * entries of a data-set scan, and ensdf_json walks one parsed data set (its levels, gammas,
 * decays, parents, normalization, Q record, comments and history) into one object whose keys
 * mostly keep the records' short field names. Single-character fields pass through ch and
 * secondary quantities through secondary_json, so these look the same in every record kind.
 * json_text does the serializing, and print_json sends its text and a line feed to standard
 * output.
 */
#include "dump_json.hpp"

#include <cstdio>
#include <iostream>

#include "ensdf/comments.hpp"
#include "ensdf/elements.hpp"
#include "ensdf/quantities.hpp"
#include "ensdf/values.hpp"

namespace kestrova::cli {

using nlohmann::json;
using namespace kestrova::ensdf;

namespace {

// A zero character marks an empty field and becomes "", so the JSON never holds a string made of a
// NUL byte; any other character becomes a one-character string, e.g. 'X' gives "X".
std::string ch(char c) { return c == 0 ? std::string() : std::string(1, c); }

// Secondary fields come out in stored order, each with its quantity name, its relation as text and
// its raw value; an empty set gives [].
json secondary_json(const SecondaryFields& sf) {
    json a = json::array();
    for (const auto& f : sf)
        a.push_back({{"name", std::string(quantity_name(f.isym))},
                     {"relation", std::string(relation_text(f.relation))},
                     {"value", f.value}});
    return a;
}

}  // namespace

// "index" is the position in the vector, the number the --ds option of dump and the other
// subcommands takes; "symbol" is derived from Z with element_symbol.
json datasets_json(const std::vector<DS>& index) {
    json a = json::array();
    for (std::size_t i = 0; i < index.size(); ++i) {
        const DS& d = index[i];
        a.push_back({{"index", i},
                     {"dsid", d.dsid},
                     {"A", d.A},
                     {"Z", d.Z},
                     {"symbol", element_symbol(d.Z)},
                     {"letter", ch(d.letter)},
                     {"offset", d.offset},
                     {"line", d.line}});
    }
    return a;
}

json ensdf_json(const Ensdf& e) {
    json j;
    j["nucid"] = e.nucid();
    j["dsid"] = e.dsid();
    j["decay_type"] = e.decay_type();
    j["packed"] = e.packed();
    j["title_markup"] = title_markup(e.dsid(), false);

    json levels = json::array();
    // Levels are walked by position up to nLevel(), and each object carries the raw fields
    // together with the markup forms of the energy and the half-life.
    for (int i = 0; i < e.nLevel(); ++i) {
        const Level& l = e.levels()[static_cast<std::size_t>(i)];
        json o{{"E", l.E},
               {"DE", l.DE},
               {"energy", l.energy},
               {"J", l.J},
               {"T", l.T},
               {"DT", l.DT},
               {"L", l.L},
               {"S", l.S},
               {"flag", ch(l.flag)},
               {"ms", ch(l.ms)},
               {"q", ch(l.q)},
               {"band", l.band},
               {"first_gamma", l.first_gamma},
               {"first_decay", l.first_decay},
               {"first_feeding", l.first_feeding},
               {"n_parents", l.n_parents},
               {"E_markup", value_markup(l.E, l.DE, true, false)},
               {"T_markup", half_life_markup(l.T, l.DT, true)}};
        // "xref" is null rather than absent when the level has none, so every level object has the
        // key; "secondary" appears only when the level has secondary fields.
        o["xref"] = l.has_xref ? json(l.xref) : json(nullptr);
        if (!l.sf.empty()) o["secondary"] = secondary_json(l.sf);
        levels.push_back(std::move(o));
    }
    j["levels"] = std::move(levels);

    json gammas = json::array();
    for (const Gamma& g : e.gammas()) {
        json o{{"E", g.E},   {"DE", g.DE},   {"energy", g.energy}, {"initial", g.initial}, {"final", g.final},
               {"RI", g.RI}, {"DRI", g.DRI}, {"M", g.M},           {"MR", g.MR},           {"CC", g.CC},
               {"TI", g.TI}, {"q", ch(g.q)}, {"coin", ch(g.coin)}};
        o["xref"] = g.has_xref ? json(g.xref) : json(nullptr);
        // Unlike on levels, gammas always carry "secondary", as [] when there is none.
        o["secondary"] = secondary_json(g.sf);
        gammas.push_back(std::move(o));
    }
    j["gammas"] = std::move(gammas);

    json decays = json::array();
    for (const Decay& d : e.decays()) {
        // The JSON keys "I" and "DI" take the decay's IB and DIB fields.
        json o{{"E", d.E},
               {"DE", d.DE},
               {"level", d.level},
               {"I", d.IB},
               {"DI", d.DIB},
               {"q", ch(d.q)},
               {"computed_energy", d.computed_energy}};
        // Which extra keys a decay gets depends on the data set's decay_type: 1 adds HF and DHF, 2
        // adds LOGFT, DFT and UN, 3 adds IE, DIE, LOGFT, DFT, TI, DTI and UN, 4 adds the particle
        // fields; any other value leaves only the common keys.
        switch (e.decay_type()) {
        case 1:
            o["HF"] = d.HF;
            o["DHF"] = d.DHF;
            break;
        case 2:
            o["LOGFT"] = d.LOGFT;
            o["DFT"] = d.DFT;
            o["UN"] = d.UN;
            break;
        case 3:
            o["IE"] = d.IE;
            o["DIE"] = d.DIE;
            o["LOGFT"] = d.LOGFT;
            o["DFT"] = d.DFT;
            o["TI"] = d.TI;
            o["DTI"] = d.DTI;
            o["UN"] = d.UN;
            break;
        case 4:
            o["particle"] = ch(d.particle);
            o["EI"] = d.EI;
            o["T"] = d.T;
            o["DT"] = d.DT;
            o["L"] = d.L;
            o["coin"] = ch(d.coin);
            break;
        default: break;
        }
        o["secondary"] = secondary_json(d.sf);
        decays.push_back(std::move(o));
    }
    j["decays"] = std::move(decays);

    j["nsr_keys"] = e.nsr_keys();
    json xrefs = json::array();
    for (const Xref& x : e.xrefs()) xrefs.push_back({{"letter", ch(x.letter)}, {"dsid", x.dsid}});
    j["xrefs"] = std::move(xrefs);
    json bands = json::array();
    for (const Comm* b : e.bands()) bands.push_back(b->ctext);
    j["bands"] = std::move(bands);
    j["gamma_order"] = e.gamma_order();
    json ff = json::array();
    // One entry per element of levels(), in level order, repeating each level's first_feeding as a
    // flat array.
    for (const Level& l : e.levels()) ff.push_back(l.first_feeding);
    j["first_feeding"] = std::move(ff);

    json parents = json::array();
    for (const PRec& p : e.parents())
        parents.push_back({{"nucid", p.nucid},
                           {"E", p.E},
                           {"DE", p.DE},
                           {"J", p.J},
                           {"T", p.T},
                           {"DT", p.DT},
                           {"QP", p.QP},
                           {"DQP", p.DQP},
                           {"A", p.A},
                           {"Z", p.Z}});
    j["parents"] = std::move(parents);

    // Stays null when the data set has no N record; "production" is added only when a PN record
    // exists as well.
    json norm = nullptr;
    if (const NRec* n = e.nrec()) {
        // "BR_percent" takes the BRpc field.
        norm = {{"NR", n->NR},   {"DNR", n->DNR},         {"NT", n->NT},   {"DNT", n->DNT},
                {"BR", n->BR},   {"BR_percent", n->BRpc}, {"DBR", n->DBR}, {"NB", n->NB},
                {"DNB", n->DNB}, {"NP", n->NP},           {"DNP", n->DNP}};
        if (const PNRec* pn = e.pnrec())
            norm["production"] = {{"NR", pn->NR},   {"DNR", pn->DNR}, {"NT", pn->NT},
                                  {"DNT", pn->DNT}, {"NB", pn->NB},   {"DNB", pn->DNB},
                                  {"NP", pn->NP},   {"DNP", pn->DNP}, {"option", ch(pn->option)}};
    }
    j["normalization"] = std::move(norm);
    // "Q-" and "DQ-" take QM and DQM; the key is null when there is no Q record.
    if (const QRec* q = e.qrec())
        j["q"] = {{"Q-", q->QM},   {"DQ-", q->DQM}, {"SN", q->SN},   {"DSN", q->DSN},  {"SP", q->SP},
                  {"DSP", q->DSP}, {"QA", q->QA},   {"DQA", q->DQA}, {"QREF", q->QREF}};
    else
        j["q"] = nullptr;

    json comments = json::array();
    for (const auto& c : e.comments()) {
        std::string flags;
        json symbols = json::array();
        // flags gets one character per symbol, a blank where falg is zero, so position k of "flag"
        // matches symbols[k]; e.g. falg {'A', 0, 'B'} gives "A B".
        for (std::size_t k = 0; k < c->isym.size(); ++k) {
            symbols.push_back(std::string(quantity_name(c->isym[k])));
            flags += c->falg[k] ? c->falg[k] : ' ';
        }
        comments.push_back({{"kind", ch(c->c)},
                            {"record_type", ch(c->rtype)},
                            {"flag", flags},
                            {"symbols", symbols},
                            {"index", c->indx},
                            {"band", c->ib},
                            {"text", c->ctext}});
    }
    j["comments"] = std::move(comments);

    json hist = json::array();
    for (const HRec& h : e.history())
        hist.push_back({{"type", h.type},
                        {"AUT", h.aut},
                        {"DAT", h.dat},
                        {"CIT", h.cit},
                        {"CUT", h.cut},
                        {"PUB", h.pub},
                        {"date", h.date},
                        {"COM", h.com}});
    j["history"] = std::move(hist);
    return j;
}

std::string json_text(const json& j, int indent) { return j.dump(indent, ' ', false, json::error_handler_t::replace); }

bool print_json(const json& j, int indent) {
    std::string s = json_text(j, indent);
    s += '\n';
    // True only when every byte went out and the flush succeeded; flushing here makes a write
    // error show at this call rather than at exit.
    return std::fwrite(s.data(), 1, s.size(), stdout) == s.size() && std::fflush(stdout) == 0;
}

}  // namespace kestrova::cli
