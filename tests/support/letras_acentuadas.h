#pragma once
// Every accented letter the searches must take as its plain letter, small
// and capital, each named for the row that fails: the searches' tests type
// and store each of them.
#include <QString>
#include <iterator>

namespace zk::test {

struct LetraAcentuadaCase
{
    const char* name;
    const char* letra; // UTF-8
    char plana;        // the plain letter, in the letter's case
};

inline constexpr LetraAcentuadaCase kLetrasAcentuadas[] = {
    {"SmallAAcute", "á", 'a'},        {"SmallAGrave", "à", 'a'},        {"SmallACircumflex", "â", 'a'},
    {"SmallATilde", "ã", 'a'},        {"SmallADiaeresis", "ä", 'a'},    {"SmallEAcute", "é", 'e'},
    {"SmallEGrave", "è", 'e'},        {"SmallECircumflex", "ê", 'e'},   {"SmallEDiaeresis", "ë", 'e'},
    {"SmallIAcute", "í", 'i'},        {"SmallIGrave", "ì", 'i'},        {"SmallICircumflex", "î", 'i'},
    {"SmallIDiaeresis", "ï", 'i'},    {"SmallOAcute", "ó", 'o'},        {"SmallOGrave", "ò", 'o'},
    {"SmallOCircumflex", "ô", 'o'},   {"SmallOTilde", "õ", 'o'},        {"SmallODiaeresis", "ö", 'o'},
    {"SmallUAcute", "ú", 'u'},        {"SmallUGrave", "ù", 'u'},        {"SmallUCircumflex", "û", 'u'},
    {"SmallUDiaeresis", "ü", 'u'},    {"SmallCCedilla", "ç", 'c'},      {"SmallNTilde", "ñ", 'n'},
    {"CapitalAAcute", "Á", 'A'},      {"CapitalAGrave", "À", 'A'},      {"CapitalACircumflex", "Â", 'A'},
    {"CapitalATilde", "Ã", 'A'},      {"CapitalADiaeresis", "Ä", 'A'},  {"CapitalEAcute", "É", 'E'},
    {"CapitalEGrave", "È", 'E'},      {"CapitalECircumflex", "Ê", 'E'}, {"CapitalEDiaeresis", "Ë", 'E'},
    {"CapitalIAcute", "Í", 'I'},      {"CapitalIGrave", "Ì", 'I'},      {"CapitalICircumflex", "Î", 'I'},
    {"CapitalIDiaeresis", "Ï", 'I'},  {"CapitalOAcute", "Ó", 'O'},      {"CapitalOGrave", "Ò", 'O'},
    {"CapitalOCircumflex", "Ô", 'O'}, {"CapitalOTilde", "Õ", 'O'},      {"CapitalODiaeresis", "Ö", 'O'},
    {"CapitalUAcute", "Ú", 'U'},      {"CapitalUGrave", "Ù", 'U'},      {"CapitalUCircumflex", "Û", 'U'},
    {"CapitalUDiaeresis", "Ü", 'U'},  {"CapitalCCedilla", "Ç", 'C'},    {"CapitalNTilde", "Ñ", 'N'},
};
static_assert(std::size(kLetrasAcentuadas) == 48);

} // namespace zk::test
