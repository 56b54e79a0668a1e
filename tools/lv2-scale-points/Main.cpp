// Mends the scale points in the dsp.ttl that JUCE 7.0.5's LV2 generator writes.
//
// The generator gives a discrete parameter its real minimum and maximum but writes its
// scale points, when it writes any, as normalised values (0, 0.2, ... 1); an integer
// parameter gets none. A host would then offer the engine parameter "mode" (0 to 5) as a
// plain number. This rewrites the statement of each integer and boolean parameter from its
// lv2:maximum on: integer and enumeration properties and one scale point per real step,
// named after the engines for "mode" and Off/On for the switches. It also drops the
// maintainer's "foaf:mbox <>" that an empty vendor e-mail becomes, which resolves to the
// file's own address. It runs after the generator on each LV2 build, and is idempotent.
//
//   lv2-scale-points BUNDLE/dsp.ttl

#include "ParameterTable.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
bool startsWith (const std::string& s, const std::string& prefix)
{
    return s.compare (0, prefix.size(), prefix) == 0;
}

std::vector<std::string> splitLines (const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in (text);
    for (std::string line; std::getline (in, line);)
        lines.push_back (line);
    return lines;
}

/** "\tlv2:maximum 5 ." or "\tlv2:maximum 1\t ;" without the statement's punctuation. */
std::string withoutTerminator (std::string line)
{
    while (!line.empty() && (line.back() == '.' || line.back() == ';' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    return line;
}

/** The scale points and properties of a discrete parameter: its real steps, named. */
std::string scalePoints (const korrin::ParameterEntry& parameter)
{
    const auto isBool = parameter.kind == korrin::ParamKind::Bool;
    std::string out = " ;\n\tlv2:portProperty lv2:integer , lv2:enumeration";
    out += isBool ? " , lv2:toggled ;\n" : " ;\n";
    out += "\tlv2:scalePoint ";
    const auto first = (int) parameter.minimum, last = (int) parameter.maximum;
    for (int v = first; v <= last; ++v)
    {
        const std::string label = parameter.stepNames[v - first];
        out += (v != first ? ", " : "");
        out += "[\n\t\trdfs:label \"" + label + "\" ;\n\t\trdf:value " + std::to_string (v) + " ;\n\t]";
    }
    return out + " .";
}

const korrin::ParameterEntry* discreteParameter (const std::string& id)
{
    const auto slot = korrin::findSlotById (id.c_str());
    if (slot < 0)
        return nullptr;
    const auto& parameter = korrin::parameterTable()[(size_t) slot];
    const auto discrete = parameter.kind == korrin::ParamKind::Int || parameter.kind == korrin::ParamKind::Bool;
    return discrete && parameter.stepNames != nullptr ? &parameter : nullptr;
}

/** Rewrites each discrete parameter's statement from its lv2:maximum line on. */
std::string mend (const std::string& text)
{
    std::string out;
    const korrin::ParameterEntry* parameter = nullptr;
    bool skipping = false;
    for (const auto& line : splitLines (text))
    {
        if (startsWith (line, "plug:"))
        {
            parameter = discreteParameter (line.substr (5));
            skipping = false;
        }
        else if (line.empty())
        {
            parameter = nullptr;
            skipping = false;
        }
        else if (skipping || line == "\t\tfoaf:mbox <> ;")
        {
            // An empty e-mail would be written as <>, the document's own IRI.
            continue;
        }
        else if (parameter != nullptr && startsWith (line, "\tlv2:maximum "))
        {
            out += withoutTerminator (line) + scalePoints (*parameter) + "\n";
            skipping = true;
            continue;
        }
        out += line + "\n";
    }
    return out;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: lv2-scale-points DSP_TTL\n";
        return 2;
    }

    std::ifstream in (argv[1], std::ios::binary);
    if (!in)
    {
        std::cerr << "lv2-scale-points: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    in.close();

    std::string mended;
    try
    {
        mended = mend (text.str());
    }
    catch (const std::exception& e)
    {
        std::cerr << "lv2-scale-points: " << argv[1] << " is not as expected: " << e.what() << "\n";
        return 1;
    }

    std::ofstream out (argv[1], std::ios::binary | std::ios::trunc);
    out << mended;
    if (!out)
    {
        std::cerr << "lv2-scale-points: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
