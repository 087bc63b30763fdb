/*
 * Turns a units database into plain text, so that two databases can be compared as strings. The
 * lists are walked in their own order, so the same items in another order give another text.
 * References between items are written as names instead of addresses, which lets two separately
 * loaded databases compare equal.
 */
#pragma once
// A readable dump of a whole units database, for comparing databases.

#include <sstream>
#include <string>

#include "platform/cnumbers.h"
#include "unitseditor/database/unitsdatabase.h"

namespace unitstest {

inline std::string Dump(const UnitsDatabase& db)
{
    std::ostringstream out;
    // The quotes keep an empty text, shown as '', apart from a missing item, shown as a bare -.
    auto text = [](const MyCString& s) { return std::string("'") + static_cast<const char*>(s) + "'"; };
    for (int i = 0; i < db.domains.GetSize(); ++i) {
        const DquDomain& d = *db.domains[i];
        out << "domain " << text(d.identifier) << " name " << text(d.name) << " super "
            << (d.superDomain ? text(d.superDomain->identifier) : "-") << " colour " << d.colour << " mech "
            << d.isMechanical << " pseudo " << d.isPseudo << " desc " << text(d.description) << "\n";
        // The name is written beside the link because it can outlast it: RemoveQuantity nulls the
        // link and keeps the name.
        for (int k = 0; k < LINK_COUNT; ++k)
            out << "  link " << k << " " << (d.links[k] ? d.links[k]->GetName() : "-") << " via " << text(d.linkNames[k])
                << "\n";
    }
    for (int i = 0; i < db.quantities.GetSize(); ++i) {
        const DquQuantity& q = *db.quantities[i];
        out << "quantity";
        for (int k = 0; k < q.names.GetSize(); ++k) out << " " << text(*q.names[k]);
        out << " var " << text(q.varName) << " si " << text(q.siSymbol) << " domain "
            << (q.domain ? text(q.domain->identifier) : "-") << " desc " << text(q.description) << " units";
        for (int k = 0; k < q.units.GetSize(); ++k) out << " " << text(q.units[k]->name);
        out << "\n";
    }
    for (int i = 0; i < db.units.GetSize(); ++i) {
        const DquUnit& u = *db.units[i];
        // Seventeen significant digits tell any two different finite doubles apart; 0.1 comes out
        // as 0.10000000000000001.
        out << "unit " << text(u.name) << " quantity " << (u.quantity ? u.quantity->GetName() : "-") << " symbol "
            << text(u.symbol) << " factor " << platform::StringFormatC("%.17g", u.factor) << " prefix "
            << u.prefixAllowed << " desc " << text(u.description) << "\n";
    }
    return out.str();
}

}  // namespace unitstest
