/*
 * Key tables of the application file, one per section and each in the order its keys are written.
 * Every entry ties a key to how its value lives in the record: a plain member, a text with a
 * capacity, a bounded count, a list whose length is another field, a formula, or a Special marker
 * handled by the writer and reader themselves. The accessors at the end hand the tables out as
 * spans over static arrays, so they stay valid for the whole program. The order is not cosmetic:
 * FindField tries the slot after the previous match first, so a file written from these tables is
 * read back without a full scan per key.
 */
#include "files/app_file_keys.h"

namespace vantrel::appfile {

namespace {

// Every ListRef holds a List1 of kMaxMembers elements, while the counts that gate the XLS lists
// are bounded by kMaxXlsBindings and the relation sides by kMaxTunSide; if these differed, a count
// accepted within its capacity could index past the end of its list.
static_assert(kMaxXlsBindings == kMaxMembers && kMaxTunSide == kMaxMembers,
              "the list references assume one list length");

// Short and Long bind a text member to kShortText or kLongText as the capacity stored in its
// TextRef, so the capacity of each text key is written in one place.
template <class R>
constexpr TextRef<R> Short(std::string R::*f) {
  return {f, kShortText};
}
template <class R>
constexpr TextRef<R> Long(std::string R::*f) {
  return {f, kLongText};
}

// ProcN is Special because its value is the number of processors, not a member of TApp.
const FieldDef<TApp> kApp[] = {
    {"name", Short(&TApp::name)},
    {"comment", Long(&TApp::comment)},
    {"ProcN", Special::ProcN},
    {"timeStep", &TApp::timeStep},
    {"timeCounter", &TApp::timeCounter},
    {"timeSave", &TApp::timeSave},
    {"CurTime", &TApp::CurTime},
    {"timeUnit", Short(&TApp::timeUnit)},
    {"SimMode", &TApp::SimMode},
    {"GoApp", &TApp::GoApp},
    {"runN", &TApp::runN},
    {"status", &TApp::status},
    {"ActMode", &TApp::ActMode},
    {"ReqMode", &TApp::ReqMode},
    {"OrderN", &TApp::OrderN},
    {"PacketGo", &TApp::PacketGo},
};

// OPCmode, isAlive and heIsAlive carry readBack false: they are written but ignored when read, so
// a loaded processor keeps its defaults for them. The Special keys are counts of the processor's
// tables and the watchdog links.
const FieldDef<TProcessor> kProc[] = {
    {"name", Short(&TProcessor::name)},
    {"comment", Long(&TProcessor::comment)},
    {"status", &TProcessor::status},
    {"ActMode", &TProcessor::ActMode},
    {"ReqMode", &TProcessor::ReqMode},
    {"ProcPeriod", &TProcessor::ProcPeriod},
    {"ProcPeriodSteps", &TProcessor::ProcPeriodSteps},
    {"VesCV", &TProcessor::VesCV},
    {"KPIPr", &TProcessor::KPIPr},
    {"PVOrderN", &TProcessor::PVOrderN},
    {"VSN", Special::VSN},
    {"ServerN", Special::ServerN},
    {"LinkN", Special::LinkN},
    {"EFN", Special::EFN},
    {"TunN", Special::TunN},
    {"PVN", Special::PVN},
    {"InitInnoToZero", &TProcessor::InitInnoToZero},
    {"ReCalcOn", &TProcessor::ReCalcOn},
    {"OPCmode", &TProcessor::OPCmode, false},
    {"OPCrefresh", &TProcessor::OPCrefresh},
    {"ControlMode", &TProcessor::ControlMode},
    {"isAlive", &TProcessor::isAlive, false},
    {"heIsAlive", &TProcessor::heIsAlive, false},
    {"VSID", &TProcessor::VSID},
    {"VSOrder", &TProcessor::VSOrder},
    {"Penalty", &TProcessor::Penalty},
    {"MVindex", &TProcessor::MVindex},
    {"CVindex", &TProcessor::CVindex},
    {"DVindex", &TProcessor::DVindex},
    {"POVindex", &TProcessor::POVindex},
    {"CurVSID", &TProcessor::CurVSID},
    {"CurMVN", &TProcessor::CurMVN},
    {"CurCVN", &TProcessor::CurCVN},
    {"CurDVN", &TProcessor::CurDVN},
    {"CurPOVN", &TProcessor::CurPOVN},
    {"WDNum", Special::WDNum},
    {"Order", &TProcessor::Order},
    {"IsAliveTag", Long(&TProcessor::IsAliveTag)},
    {"ItIsAliveTag", Long(&TProcessor::ItIsAliveTag)},
    {"WDServerID", &TProcessor::WDServerID},
    {"AliveTime", &TProcessor::AliveTime},
};

using X = XlsDescriptor;
// XLSvarColN is read only within 0..kMaxXlsBindings; its three lists are open (gated false), so
// each is always written and read with as many elements as its line holds, whatever the count
// says.
const FieldDef<X> kXls[] = {
    {"XLSfileName", Long(&X::XLSfileName)},
    {"XLSvarColN", CountRef<X>{&X::XLSvarColN, kMaxXlsBindings}},
    {"XLSrows", &X::XLSrows},
    {"XLScols", &X::XLScols},
    {"XLStitlerow", &X::XLStitlerow},
    {"XLSDataRow", &X::XLSDataRow},
    {"XLSID", ListRef<X, int>{&X::XLSID, &X::XLSvarColN, false}},
    {"XLSOrder", ListRef<X, int>{&X::XLSOrder, &X::XLSvarColN, false}},
    {"XLStablI", ListRef<X, int>{&X::XLStablI, &X::XLSvarColN, false}},
};

using S = TVarSet;
// Each count key comes before the gated lists it sizes, because a gated list is read only once its
// length is known; moving VarN below VarID would leave VarID unread in files written from this
// table.
const FieldDef<S> kVarSet[] = {
    {"name", Short(&S::name)},
    {"comment", Long(&S::comment)},
    {"VarN", CountRef<S>{&S::VarN, kMaxMembers}},
    {"CVN", CountRef<S>{&S::CVN, kMaxMembers}},
    {"MVN", CountRef<S>{&S::MVN, kMaxMembers}},
    {"DVN", CountRef<S>{&S::DVN, kMaxMembers}},
    {"POVN", CountRef<S>{&S::POVN, kMaxMembers}},
    {"order", &S::order},
    {"status", &S::status},
    {"ActMode", &S::ActMode},
    {"ReqMode", &S::ReqMode},
    {"KPIVS", &S::KPIVS},
    // Kept as a byte: "0" and "1" are the same texts whether written as a real or an integer.
    {"VSEssential", &S::VSEssential},
    {"VarID", ListRef<S, int>{&S::VarID, &S::VarN, true}},
    {"VarOrder", ListRef<S, int>{&S::VarOrder, &S::VarN, true}},
    {"Essential", ListRef<S, uint8_t>{&S::Essential, &S::VarN, true}},
    {"CV", ListRef<S, int>{&S::CV, &S::CVN, true}},
    {"MV", ListRef<S, int>{&S::MV, &S::MVN, true}},
    {"DV", ListRef<S, int>{&S::DV, &S::DVN, true}},
    {"POV", ListRef<S, int>{&S::POV, &S::POVN, true}},
};

const FieldDef<TServer> kServer[] = {
    {"name", Long(&TServer::name)},
    {"alias", Long(&TServer::alias)},
};

using L = TLink;
const FieldDef<L> kLink[] = {
    {"Tag", Long(&L::Tag)},
    {"VarID", &L::VarID},
    {"VarOrder", &L::VarOrder},
    {"ServerID", &L::ServerID},
    {"LinkDir", &L::LinkDir},
    {"LinkHealth", &L::LinkHealth},
    {"Attr", Short(&L::Attr)},
    {"InputVarID", &L::InputVarID},
    {"InputVarOrder", &L::InputVarOrder},
    {"InputAttr", Short(&L::InputAttr)},
};

using W = TWDLink;
const FieldDef<W> kWDLink[] = {
    {"Tag", Long(&W::Tag)},     {"TagReqMode", Long(&W::TagReqMode)}, {"VarID", &W::VarID},
    {"VarOrder", &W::VarOrder}, {"ServerID", &W::ServerID},           {"Action", &W::Action},
    {"Value", &W::Value},
};

// PVNum must precede PVID, PVorder, K and Ctrl for the same reason; the expression key goes
// through FormulaRef rather than plain text.
const FieldDef<TEF> kEF[] = {
    {"name", Short(&TEF::name)},
    {"comment", Long(&TEF::comment)},
    {"outputID", &TEF::outputID},
    {"OutputOrder", &TEF::OutputOrder},
    {"output", &TEF::output},
    {"c", &TEF::c},
    {"PVNum", CountRef<TEF>{&TEF::PVNum, kMaxMembers}},
    {"OptimizationDirect", &TEF::OptimizationDirect},
    {"typ", &TEF::typ},
    {"expression", FormulaRef<TEF>{&TEF::formula}},
    {"PVID", ListRef<TEF, int>{&TEF::PVID, &TEF::PVNum, true}},
    {"PVorder", ListRef<TEF, int>{&TEF::PVorder, &TEF::PVNum, true}},
    {"K", ListRef<TEF, double>{&TEF::K, &TEF::PVNum, true}},
    {"Ctrl", ListRef<TEF, uint8_t>{&TEF::Ctrl, &TEF::PVNum, true}},
};

// Only these twelve keys are table-driven; HVN and VVN are Special because they size the matrix
// blocks and the per-side lists that follow them.
const FieldDef<TTun> kTun[] = {
    {"name", Short(&TTun::name)},
    {"comment", Long(&TTun::comment)},
    {"HVN", Special::HVN},
    {"VVN", Special::VVN},
    {"MVN", CountRef<TTun>{&TTun::MVN, kMaxTunSide}},
    {"CVN", CountRef<TTun>{&TTun::CVN, kMaxTunSide}},
    {"DVN", CountRef<TTun>{&TTun::DVN, kMaxTunSide}},
    {"AssociatedVSID", &TTun::AssociatedVSID},
    {"AssociatedVSOrder", &TTun::AssociatedVSOrder},
    {"order", &TTun::order},
    {"IRegulatorOn", &TTun::IRegulatorOn},
    {"CorrectorOn", &TTun::CorrectorOn},
};

const FieldDef<TTF> kMVTF[] = {
    {"inputID", &TTF::inputID},
    {"outputID", &TTF::outputID},
    {"inputOrder", &TTF::inputOrder},
    {"OutputOrder", &TTF::OutputOrder},
    {"dispersion", &TTF::dispersion},
    {"freq", &TTF::freq},
    {"timeDelay", &TTF::timeDelay},
    {"k", &TTF::k},
    {"c", &TTF::c},
    {"typ", &TTF::typ},
    {"num", Long(&TTF::num)},
    {"denum", Long(&TTF::denum)},
    {"initial", Long(&TTF::initial)},
    {"expression", FormulaRef<TTF>{&TTF::expression}},
};

// The same keys as kMVTF with KFunction added between denum and initial, so both blocks share
// every other spelling and position.
const FieldDef<TTF> kTF[] = {
    {"inputID", &TTF::inputID},
    {"outputID", &TTF::outputID},
    {"inputOrder", &TTF::inputOrder},
    {"OutputOrder", &TTF::OutputOrder},
    {"dispersion", &TTF::dispersion},
    {"freq", &TTF::freq},
    {"timeDelay", &TTF::timeDelay},
    {"k", &TTF::k},
    {"c", &TTF::c},
    {"typ", &TTF::typ},
    {"num", Long(&TTF::num)},
    {"denum", Long(&TTF::denum)},
    {"KFunction", &TTF::KFunction},
    {"initial", Long(&TTF::initial)},
    {"expression", FormulaRef<TTF>{&TTF::expression}},
};

// Side picks the length of each list: Rows uses HVN, Columns uses VVN, Larger the greater of the
// two, e.g. HVN 3 and VVN 5 give DVI five elements.
const TunListDef kTunLists[] = {
    {"T", &TTun::T, Side::Rows},
    {"K0", &TTun::K0, Side::Columns},
    {"KK", &TTun::KK, Side::Columns},
    {"HVID", &TTun::HVID, Side::Rows},
    {"VVID", &TTun::VVID, Side::Columns},
    {"HVOrder", &TTun::HVOrder, Side::Rows},
    {"VVOrder", &TTun::VVOrder, Side::Columns},
    {"MVI", &TTun::MVI, Side::Rows},
    {"CVI", &TTun::CVI, Side::Columns},
    {"DVI", &TTun::DVI, Side::Larger},
};

}  // namespace

// The array converts to a span sized to the table, so adding a key needs no count to be kept in
// step.
Fields<TApp> AppFields() {
  return kApp;
}
Fields<TProcessor> ProcFields() {
  return kProc;
}
Fields<XlsDescriptor> XlsFields() {
  return kXls;
}
Fields<TVarSet> VarSetFields() {
  return kVarSet;
}
Fields<TServer> ServerFields() {
  return kServer;
}
Fields<TLink> LinkFields() {
  return kLink;
}
Fields<TWDLink> WDLinkFields() {
  return kWDLink;
}
Fields<TEF> EFFields() {
  return kEF;
}
Fields<TTun> TunFields() {
  return kTun;
}
Fields<TTF> MVTFFields() {
  return kMVTF;
}
Fields<TTF> TFFields() {
  return kTF;
}
std::span<const TunListDef> TunLists() {
  return kTunLists;
}

}  // namespace vantrel::appfile
