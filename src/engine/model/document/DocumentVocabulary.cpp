/*
 * Builds the document vocabulary from a fixed table of number and name pairs and hands it to
 * MKXmlDecoder. RegisterDocumentVocabulary makes a new key table, installs it as the decoder's
 * shared table, then adds each pair in table order. ResetDocumentVocabulary uninstalls that table
 * only while it is still the installed one, then drops the global reference. g_documentKeyDecoder
 * is the state both functions share, so Reset has something to undo only after Register has run.
 */
#include "document/DocumentVocabulary.h"

#include <QStringView>

#include <utility>

// Holds a reference to the table registered last. Each RegisterDocumentVocabulary call replaces
// it, and ResetDocumentVocabulary empties it.
std::shared_ptr<MKXmlKeyTable> g_documentKeyDecoder;

namespace {

// Number and name pairs, constexpr so the table exists before any code runs and registration does
// not depend on static initialisation order. Names are QStringView literals and become QString
// only when added; for example {1005, u"cp"} becomes addDecoderKey(1005, "cp"). Nothing here sorts
// the pairs or checks them for duplicates, so a new pair needs a number the table does not already
// use.
constexpr std::pair<uint32_t, QStringView> kVocabulary[] = {
    {1000, u"ascent"},       {1001, u"base"},        {1002, u"bin"},
    {1003, u"char"},         {1004, u"class"},       {1005, u"cp"},
    {1006, u"current"},      {1007, u"div"},         {1008, u"docprop"},
    {1009, u"draft"},        {1010, u"drawsize"},    {1011, u"dropcache"},
    {1012, u"ellist"},       {1013, u"item"},        {1014, u"facing"},
    {1015, u"fonts"},        {1016, u"fpanel"},      {1017, u"format"},
    {1018, u"frames"},       {1019, u"frame"},       {1020, u"id"},
    {1022, u"kink"},         {1023, u"k0"},          {1024, u"k1"},
    {1025, u"knots"},        {1026, u"knot"},        {1027, u"length"},
    {1028, u"lev"},          {1029, u"count"},       {1030, u"locked"},
    {1031, u"magic"},        {1032, u"mark"},        {1033, u"meta"},
    {1034, u"name"},         {1035, u"next"},        {1036, u"normal_chapter"},
    {1037, u"normal_frame"}, {1038, u"normal_list"}, {1039, u"normal_table"},
    {1040, u"no"},           {1041, u"page"},        {1042, u"panes"},
    {1043, u"pane"},         {1044, u"para"},        {1045, u"password"},
    {1046, u"hint"},         {1047, u"source"},      {1048, u"images"},
    {1049, u"plain"},        {1050, u"scroll"},      {1051, u"preview"},
    {1052, u"print"},        {1053, u"properties"},  {1054, u"prop"},
    {1055, u"relative"},     {1056, u"run"},         {1057, u"saveReceipt"},
    {1058, u"endline"},      {1059, u"selend"},      {1060, u"selframe"},
    {1061, u"selstart"},     {1062, u"shorthand"},   {1063, u"bounds"},
    {1064, u"marks"},        {1065, u"showPage"},    {1066, u"rulers"},
    {1067, u"tbounds"},      {1068, u"spelling"},    {1069, u"structure"},
    {1070, u"styles"},       {1071, u"subver"},      {1072, u"sys_ver"},
    {1073, u"text"},         {1074, u"type"},        {1075, u"korvel"},
    {1076, u"value"},        {1077, u"ver"},         {1079, u"view"},
    {1080, u"window"},       {1081, u"tabs"},        {1082, u"word"},
    {1083, u"wrapl"},        {1084, u"wrapr"},       {1085, u"write_ver"},
    {1086, u"zoomType"},     {1087, u"zoom"},        {1088, u"after"},
    {1089, u"align"},        {1090, u"levels"},      {1091, u"autofit"},
    {1092, u"back"},         {1093, u"backup"},      {1094, u"balance"},
    {1095, u"btcolor"},      {1096, u"before"},      {1097, u"between"},
    {1098, u"bold"},         {1099, u"bookmark"},    {1100, u"bline"},
    {1101, u"boff"},         {1102, u"bthick"},      {1103, u"btype"},
    {1104, u"bwidth"},       {1105, u"pagebot"},     {1106, u"bottom"},
    {1107, u"caps"},         {1108, u"cleft"},       {1109, u"cright"},
    {1110, u"chapstart"},    {1111, u"check"},       {1112, u"c1"},
    {1113, u"c2"},           {1114, u"c3"},          {1115, u"c4"},
    {1116, u"c5"},           {1117, u"c6"},          {1118, u"c7"},
    {1119, u"c8"},           {1120, u"c9"},          {1121, u"c10"},
    {1122, u"c11"},          {1123, u"c12"},         {1124, u"c13"},
    {1125, u"c14"},          {1126, u"c15"},         {1127, u"c16"},
    {1128, u"c17"},          {1129, u"c18"},         {1130, u"c19"},
    {1131, u"c20"},          {1132, u"c21"},         {1133, u"c22"},
    {1134, u"c23"},          {1135, u"c24"},         {1136, u"c25"},
    {1137, u"color"},        {1138, u"colline"},     {1139, u"cols"},
    {1140, u"custom"},       {1141, u"deftab"},      {1142, u"drop"},
    {1143, u"endch"},        {1144, u"expand"},      {1145, u"fill"},
    {1146, u"big1"},         {1147, u"format1"},     {1148, u"indent1"},
    {1149, u"size"},         {1150, u"font"},        {1151, u"foff"},
    {1152, u"fpush"},        {1153, u"framesTB"},    {1154, u"gutter"},
    {1155, u"hoff"},         {1156, u"hpush"},       {1157, u"hdrtab"},
    {1158, u"height"},       {1159, u"hidebmk"},     {1160, u"unleaded"},
    {1161, u"ignorem"},      {1162, u"indent"},      {1163, u"incolor"},
    {1164, u"insideonly"},   {1165, u"italic"},      {1166, u"keepnext"},
    {1167, u"keep"},         {1168, u"lead"},        {1169, u"indentl"},
    {1170, u"left"},         {1171, u"multiple"},    {1172, u"mirrorh"},
    {1173, u"mirrorl"},      {1174, u"mirrorp"},     {1175, u"hdrempty"},
    {1176, u"nolink"},       {1177, u"nopreview"},   {1178, u"nixprint"},
    {1179, u"nospell"},      {1180, u"nowrap"},      {1181, u"nof"},
    {1183, u"opacity"},      {1184, u"outline"},     {1185, u"pageanchor"},
    {1186, u"pagenum"},      {1187, u"pagepos"},     {1188, u"image"},
    {1189, u"prefix"},       {1190, u"relsize"},     {1191, u"res"},
    {1192, u"indentr"},      {1193, u"right"},       {1194, u"scale"},
    {1195, u"shadow"},       {1196, u"header1"},     {1197, u"strike"},
    {1198, u"stripe"},       {1199, u"stripecolor"}, {1200, u"style"},
    {1201, u"sub"},          {1202, u"suffix"},      {1203, u"noback"},
    {1204, u"noconv"},       {1205, u"noquotes"},    {1206, u"tab"},
    {1207, u"tabdel"},       {1208, u"tb"},          {1209, u"tight"},
    {1210, u"tile"},         {1211, u"title"},       {1212, u"titlerow"},
    {1213, u"pagetop"},      {1214, u"top"},         {1215, u"underline"},
    {1216, u"widow"},        {1217, u"width"},       {1218, u"wrap"},
    {1219, u"xbase"},        {1220, u"xoff"},        {1221, u"x"},
    {1222, u"ybase"},        {1223, u"y"},           {1224, u"ypos"},
};

} // namespace

void RegisterDocumentVocabulary() {
    // Makes a fresh table on every call. Calling it twice installs a second table, and
    // g_documentKeyDecoder stops referring to the first.
    g_documentKeyDecoder = std::make_shared<MKXmlKeyTable>();
    // Installed before the loop, so every addDecoderKey call below runs with this table already
    // shared.
    MKXmlDecoder::setSharedKeyDecoder(g_documentKeyDecoder);
    // Structured bindings unpack each pair; toString copies the literal's units into an owned
    // QString before it is added.
    for (const auto& [key, name] : kVocabulary)
        MKXmlDecoder::addDecoderKey(key, name.toString());
}

void ResetDocumentVocabulary() {
    // The comparison leaves in place a shared table that other code installed: only the table this
    // file installed is removed. When nothing was registered, the null test skips the comparison
    // and nothing is uninstalled.
    if (g_documentKeyDecoder && MKXmlDecoder::sharedKeyDecoder() == g_documentKeyDecoder)
        MKXmlDecoder::setSharedKeyDecoder(nullptr);
    // Dropped after the uninstall, so this global no longer holds a reference; a second Reset in a
    // row changes nothing.
    g_documentKeyDecoder.reset();
}
