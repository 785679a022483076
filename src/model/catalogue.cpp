/*
 * Holds the attribute catalogue as one constant table, kRows, that pairs each row's definition
 * with a binding to the TPV field it lives in. Each by-name access first goes through RowIndex, a
 * case-blind binary search over the keys lowered and sorted once. The binding's store kind then
 * decides the conversion: SetAttr converts from text or codes, and GetAttr formats as display
 * text, lossless text or codes. InitVariable writes each row's default through the same text path
 * that files use, then derives the averaging and correction state from those defaults.
 */
#include "model/catalogue.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "model/enums.h"
#include "model/text.h"

namespace vantrel {

namespace {

// Where and how an attribute is stored in TPV.
enum class Store : uint8_t {
  kNone,  // FV (no storage) and Trajectory (not converted to text)
  kText,  // text cut to `capacity` characters
  kReal,
  kBool,
  kInt,   // int32, strict decimal
  kByte,  // one-byte code read and written as a decimal number
  kEnum,  // one-byte code of an enumeration
};

// Names one storage kind together with the single member pointer that kind uses; the other
// pointers stay null. For kText, capacity is the length limit passed to ModelText. en matters only
// for kEnum.
struct Binding {
  Store store = Store::kNone;
  size_t capacity = 0;
  std::string TPV::*text = nullptr;
  double TPV::*real = nullptr;
  bool TPV::*flag = nullptr;
  int TPV::*integer = nullptr;
  uint8_t TPV::*byte = nullptr;
  AttrEnum en = AttrEnum::io;
};

constexpr Binding Text(std::string TPV::*f, size_t capacity) {
  return {.store = Store::kText, .capacity = capacity, .text = f};
}
constexpr Binding Real(double TPV::*f) {
  return {.store = Store::kReal, .real = f};
}
constexpr Binding Flag(bool TPV::*f) {
  return {.store = Store::kBool, .flag = f};
}
constexpr Binding Int(int TPV::*f) {
  return {.store = Store::kInt, .integer = f};
}
constexpr Binding Byte(uint8_t TPV::*f) {
  return {.store = Store::kByte, .byte = f};
}
// Shares the byte pointer with Byte; only the store kind and the enumeration differ, so the same
// field can be read as a code or as a name.
constexpr Binding Enum(uint8_t TPV::*f, AttrEnum e) {
  return {.store = Store::kEnum, .byte = f, .en = e};
}
// A kNone binding, so SetAttr ignores the row and GetAttr answers "null" (FV and Trajectory).
constexpr Binding Unreachable() {
  return {};
}

// Keeps a definition and its binding in one table, so the two cannot fall out of order with each
// other.
struct Row {
  TAttrDef def;
  Binding bind;
};

// The catalogue. `value` and `average` are second names of ProcValue and ProcAverage. Captions
// are kept exactly as users know them, slips included.
const Row kRows[kAttrCount] = {
    {{"name", "Имя переменной", "Var", "s", "a", "6"}, Text(&TPV::name, kShortText)},
    {{"unitstr", "Ед.изм.", "", "s", "a", "6"}, Text(&TPV::unitstr, kShortText)},
    {{"comment", "Комментарий", "", "s", "a", "6"}, Text(&TPV::comment, kLongText)},
    {{"Order", "", "0", "i", "h", "6"}, Int(&TPV::Order)},
    {{"io", "Тип переменной", "B", "c", "a", "6"}, Enum(&TPV::io, AttrEnum::io)},
    {{"role", "Роль в системе", "None", "c", "a", "6"}, Enum(&TPV::role, AttrEnum::role)},
    {{"EventType", "Событие", "0", "i", "r", "6"}, Byte(&TPV::EventType)},
    {{"value", "Значение параметра", "0", "r", "h", "6"}, Real(&TPV::ProcValue)},
    {{"ValueStatus", "Статус переменной", "Zero", "c", "r", "6"},
     Enum(&TPV::ValueStatus, AttrEnum::ValueStatus)},
    {{"ProcValue", "Измеренное значение", "0", "r", "a", "6"}, Real(&TPV::ProcValue)},
    {{"CalcValue", "Рассчитанное значение", "0", "r", "r", "1"}, Real(&TPV::CalcValue)},
    {{"CorrValue", "Скорректированное значение", "0", "r", "r", "1"}, Real(&TPV::CorrValue)},
    {{"OldValue", "Предыдущее значение", "0", "r", "r", "6"}, Real(&TPV::OldValue)},
    {{"SSvalue", "Установившееся значение", "0", "r", "r", "3"}, Real(&TPV::SSvalue)},
    {{"SV", "Задание (уставка)", "0", "r", "a", "1"}, Real(&TPV::SV)},
    {{"FV", "Промежуточное значение", "0", "r", "h", "1"}, Unreachable()},
    {{"EV", "Ошибка регулирования", "0", "r", "r", "1"}, Real(&TPV::EV)},
    {{"LimitMin", "Мин. предел", "-1000", "r", "a", "3"}, Real(&TPV::LimitMin)},
    {{"LimitMax", "Макс. предел", "1000", "r", "a", "3"}, Real(&TPV::LimitMax)},
    {{"limited", "Исп-ть ограничения", "true", "b", "a", "3"}, Flag(&TPV::limited)},
    {{"TrendMin", "Минимум для трендов", "0", "h", "a", "6"}, Real(&TPV::TrendMin)},
    {{"TrendMax", "Максимум для трендов", "100", "h", "a", "6"}, Real(&TPV::TrendMax)},
    {{"ControlMin", "Верхний предел для управления", "-1000", "r", "a", "3"},
     Real(&TPV::ControlMin)},
    {{"ControlMax", "Нижний предел для управления", "1000", "r", "a", "3"}, Real(&TPV::ControlMax)},
    {{"ValidHL", "Верхнее ограничение измеренного значения", "1000", "r", "a", "1"},
     Real(&TPV::ValidHL)},
    {{"ValidLL", "Нижнее ограничение измеренного значения", "-1000", "r", "a", "1"},
     Real(&TPV::ValidLL)},
    {{"move", "Приращение (для MV)", "0", "r", "r", "0"}, Real(&TPV::move)},
    {{"MaxMoveUp", "Макс. приращение вверх(для MV)", "100", "r", "a", "0"}, Real(&TPV::MaxMoveUp)},
    {{"MaxMoveDown", "Макс. приращение вниз(для MV)", "100", "r", "a", "0"},
     Real(&TPV::MaxMoveDown)},
    {{"MinMove", "Мин. приращение(для MV)", "0", "r", "a", "0"}, Real(&TPV::MinMove)},
    {{"MoveControl", "Контролировать приращения(для MV)", "false", "b", "a", "0"},
     Flag(&TPV::MoveControl)},
    {{"timeLimit", "Время для определения активности", "10000", "r", "a", "1"},
     Real(&TPV::timeLimit)},
    {{"timeLimitLeft", "Оставшееся время", "10000", "r", "r", "1"}, Real(&TPV::timeLimitLeft)},
    {{"predictionValue", "Прогноз на следующий шаг", "0", "r", "h", "1"},
     Real(&TPV::predictionValue)},
    {{"predictionError", "Ошибка прогноза", "0", "r", "r", "1"}, Real(&TPV::predictionError)},
    {{"predictionRaw", "Калиброванное прогнозное значение", "0", "r", "r", "1"},
     Real(&TPV::predictionRaw)},
    {{"innovation", "Смещение для прогноза", "0", "r", "r", "1"}, Real(&TPV::innovation)},
    {{"predictionControl", "Исп-ть прогноз", "false", "b", "h", "1"},
     Flag(&TPV::predictionControl)},
    {{"CalibrationMaxLimit", "Предел, при котором происходит калибровка", "100", "r", "h", "1"},
     Real(&TPV::CalibrationMaxLimit)},
    {{"Kalman", "Коэффициент фильтра Калмана", "0.2", "r", "r", "1"}, Real(&TPV::Kalman)},
    {{"CalibrationStatus", "Статус калибровки", "2", "c", "a", "1"}, Byte(&TPV::CalibrationStatus)},
    {{"calibrationHiLimitAction", "Clamp при первышении", "true", "b", "r", "1"},
     Flag(&TPV::calibrationHiLimitAction)},
    {{"calibrationLoLimitAction", "Clamp при снижении", "true", "b", "r", "1"},
     Flag(&TPV::calibrationLoLimitAction)},
    {{"calibrationHiLimit", "величина Clamp при первышении", "0.01", "r", "a", "1"},
     Real(&TPV::calibrationHiLimit)},
    {{"calibrationLoLimit", "величина Clamp при снижении", "0.01", "r", "a", "1"},
     Real(&TPV::calibrationLoLimit)},
    {{"maxInnovationSize", "максимальное значение смещения", "100", "r", "a", "1"},
     Real(&TPV::maxInnovationSize)},
    {{"average", "Скользящее среднее", "0", "r", "r", "1"}, Real(&TPV::ProcAverage)},
    {{"averageTime", "Диапазон скольжения", "10", "0", "a", "1"}, Real(&TPV::averageTime)},
    {{"AlarmH", "Выход за верхнюю уставку", "false", "b", "r", "1"}, Flag(&TPV::AlarmH)},
    {{"AlarmL", "Выход за нижнюю уставку", "false", "b", "r", "1"}, Flag(&TPV::AlarmL)},
    {{"ActMode", "Режим переменной (действующий)", "Active", "c", "r", "6"},
     Enum(&TPV::ActMode, AttrEnum::ActMode)},
    {{"ReqMode", "Режим переменной (запрос на изменение)", "Active", "c", "a", "6"},
     Enum(&TPV::ReqMode, AttrEnum::ActMode)},
    {{"priority", "Приоритет при управлении (для MV)", "1", "r", "a", "0"}, Int(&TPV::priority)},
    {{"priorityCV", "Приоритет контролируемой переменной (для CV)", "1", "r", "a", "1"},
     Int(&TPV::priorityCV)},
    {{"xfactor", "X-фактор", "1", "r", "a", "1"}, Real(&TPV::xfactor)},
    {{"tr", "Bремя регулирования, прогноз вывода на установившееся значение", "0", "r", "r", "1"},
     Real(&TPV::tr)},
    {{"deviationHi", "Максимальное допустимое изменение", "100", "r", "a", "0"},
     Real(&TPV::deviationHi)},
    {{"deviationLow", "Минимальное необходимое изменение", "0", "r", "a", "3"},
     Real(&TPV::deviationLow)},
    {{"validateTime", "Время ожидания возврата", "10000", "r", "a", "3"}, Real(&TPV::validateTime)},
    {{"LabMode", "Режим обновления для лабораторных данных", "false", "b", "a", "1"},
     Flag(&TPV::LabMode)},
    {{"LabPeriod", "Период обновления для лабораторных данных", "10000", "r", "a", "1"},
     Real(&TPV::LabPeriod)},
    {{"LabLeft", "Осталось до нового обновления", "10000", "r", "r", "1"}, Real(&TPV::LabLeft)},
    {{"LabLastValue", "Последнее принятое лабораторное значение", "0", "r", "a", "1"},
     Real(&TPV::LabLastValue)},
    {{"LabTime", "Дата и время последнего обновления", "01.01.2022 00:00:01", "r", "a", "1"},
     Text(&TPV::LabTime, kShortText)},
    {{"AverageControl", "Расчет скользящего среднего", "false", "b", "h", "1"},
     Flag(&TPV::AverageControl)},
    {{"HLcontrol", "Контроль уст-ки по верхнему пределу", "false", "b", "h", "6"},
     Flag(&TPV::HLcontrol)},
    {{"LLcontrol", "Контроль уст-ки по нижнему пределу", "false", "b", "h", "6"},
     Flag(&TPV::LLcontrol)},
    {{"LimitStatus", "Статус работы тега по ограничениям", "Normal", "c", "r", "6"},
     Enum(&TPV::LimitStatus, AttrEnum::LimitStatus)},
    {{"Trajectory", "Прогнозируемая траетория выхода MV и CV на заданный период", "", "ar", "h",
      "3"},
     Unreachable()},
    {{"WDStatus", "Состояние MV для сторожевого устройства", "Fail", "c", "h", "0"},
     Enum(&TPV::WDStatus, AttrEnum::WDStatus)},
    {{"HealthStatus", "Состояние работоспособности тега", "false", "b", "r", "6"},
     Flag(&TPV::HealthStatus)},
    {{"MVOutput", "Выходное значение управления из системы", "0", "r", "h", "0"},
     Real(&TPV::MVOutput)},
    {{"OutputError", "Предел значения разницы управления из СУУТП и РСУ", "0", "r", "a", "0"},
     Real(&TPV::OutputError)},
    {{"OutputErrorAction", "Действие при превышения разницы управления в РСУ и СУУТП", "Ignore",
      "c", "a", "0"},
     Enum(&TPV::OutputErrorAction, AttrEnum::OutputErrorAction)},
    {{"varStatus", "Состояние переменных после проверки", "off", "c", "r", "6"},
     Enum(&TPV::varStatus, AttrEnum::varStatus)},
    {{"TimeFilter", "Постоянная времени фильтра для входного измерения (мин)", "0", "i", "a", "1"},
     Int(&TPV::TimeFilter)},
    {{"LabHiLimit", "Максимальное допустимое значение лабораторного анализа", "1000", "r", "a",
      "1"},
     Real(&TPV::LabHiLimit)},
    {{"LabLoLimit", "Минимальное допустимое значение лабораторного анализа", "-1000", "r", "a",
      "1"},
     Real(&TPV::LabLoLimit)},
    {{"LabValue", "Значение лабораторного анализа", "0", "r", "a", "1"}, Real(&TPV::LabValue)},
    {{"LabUpdateStatus", "Режим обновления лабораторных данных:", "None", "c", "r", "1"},
     Enum(&TPV::LabUpdateStatus, AttrEnum::LabUpdateStatus)},
    {{"CalibrationControl", "Флаг для отключения калибровки (игнорирование)", "True", "b", "h",
      "1"},
     Flag(&TPV::CalibrationControl)},
    {{"ServiceMode", "Состояние \"удаленная/локальная\" для АКТИВНОЙ MV ", "True", "b", "a", "0"},
     Flag(&TPV::ServiceMode)},
    {{"LabValidationStatus",
      "Флаг указывает на неправильные значения для обновления лабораторных данных", "Ok", "c", "r",
      "1"},
     Enum(&TPV::LabValidationStatus, AttrEnum::LabValidationStatus)},
    {{"LabUpdateRequest", "Флаг запроса на обновление лабораторных данных", "None", "c", "a", "1"},
     Enum(&TPV::LabUpdateRequest, AttrEnum::LabUpdateRequest)},
    {{"FlagLimitDev", "Флаг выхода отклонения переменной за пределы", "false", "b", "r", "1"},
     Flag(&TPV::FlagLimitDev)},
    {{"LabUpdateTime", "Время последнего принятого значения лабораторного анализа для ВА", "0", "s",
      "r", "1"},
     Text(&TPV::LabUpdateTime, kShortText)},
    {{"OldCorrValue", "Предыдущее скорректированное значение", "0", "r", "r", "1"},
     Real(&TPV::OldCorrValue)},
    {{"ProcAverage", "Предыдущее измеренное ср. значение", "0", "r", "r", "1"},
     Real(&TPV::ProcAverage)},
    {{"CalcAverage", "Среднее рассчитанное ср. значение", "0", "r", "r", "1"},
     Real(&TPV::CalcAverage)},
    {{"CorrAverage", "Среднее скорректированное ср. значение", "0", "r", "r", "1"},
     Real(&TPV::CorrAverage)},
    {{"OldProcAverage", "Предыдущее измеренное среднее", "0", "r", "r", "1"},
     Real(&TPV::OldProcAverage)},
    {{"OldCalcAverage", "Предыдущее рассчитанное среднее", "0", "r", "r", "1"},
     Real(&TPV::OldCalcAverage)},
    {{"OldCorrAverage", "Предыдущее скорректированное среднее", "0", "r", "r", "1"},
     Real(&TPV::OldCorrAverage)},
    {{"SSdetected", "Идентифицирован установившийся режим", "0", "b", "r", "1"},
     Flag(&TPV::SSdetected)},
    {{"InitValue", "Начальное знечение", "0", "r", "h", "6"}, Real(&TPV::InitValue)},
    {{"OptimizationDirect", "Условие оптимизации", "0", "i", "a", "1"},
     Enum(&TPV::OptimizationDirect, AttrEnum::OptimizationDirect)},
    {{"Penalty", "Штраф за превышение пределов(для CV)", "10", "r", "a", "1"}, Real(&TPV::Penalty)},
    {{"WDAction", "Действие в случае неисправности контура управления MV", "ShedMV", "c", "a", "0"},
     Enum(&TPV::WDAction, AttrEnum::WDAction)},
};

// Longer names are refused before the copy into a stack buffer of this size. The longest key,
// calibrationHiLimitAction, has 24 characters.
constexpr size_t kMaxKeyLength = 32;

// Index of the row whose key matches `name` without regard to case, or -1. The file reader
// calls this for every attribute of every variable, so the keys are lower-cased and sorted once.
int RowIndex(std::string_view name) {
  using Entry = std::pair<std::string, int>;
  // Built on the first call; local static initialization runs once, even when several threads call
  // at the same time. Each entry keeps its row index, so the sort does not lose the catalogue
  // order.
  static const std::array<Entry, kAttrCount> kSorted = [] {
    std::array<Entry, kAttrCount> out;
    for (int i = 0; i < kAttrCount; ++i) out[i] = {AsciiLower(kRows[i].def.Name), i};
    std::sort(out.begin(), out.end());
    return out;
  }();
  // An empty name or one longer than any key cannot match, and the length check also keeps the
  // copy inside buf.
  if (name.empty() || name.size() > kMaxKeyLength) return -1;
  char buf[kMaxKeyLength];
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    // Only ASCII A–Z are lowered, so bytes of UTF-8 text compare as they are. For example,
    // "PROCVALUE" becomes "procvalue" and finds row 9.
    buf[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  const std::string_view key(buf, name.size());
  const auto it = std::lower_bound(kSorted.begin(), kSorted.end(), key,
                                   [](const Entry& e, std::string_view k) { return e.first < k; });
  // lower_bound gives the first key not below the probe, so equality is checked separately: "proc"
  // lands on a key such as "procaverage" and yields -1.
  return (it != kSorted.end() && it->first == key) ? it->second : -1;
}

void SetAttr(TPV& pv, std::string_view name, std::string_view text, bool codes) {
  const int i = RowIndex(name);
  // An unknown name is ignored rather than reported, so files with extra attributes still load.
  if (i < 0) return;
  const Binding& b = kRows[i].bind;
  // Every branch converts before it stores, so a failed conversion leaves pv as it was.
  switch (b.store) {
    case Store::kNone:
      return;
    case Store::kText:
      // ModelText applies the row's capacity, kShortText or kLongText, when storing.
      pv.*b.text = ModelText(text, b.capacity);
      return;
    case Store::kReal:
      pv.*b.real = ParseReal(text);
      return;
    case Store::kBool:
      pv.*b.flag = ParseBool(text);
      return;
    case Store::kInt:
      pv.*b.integer = ParseInt(text);
      return;
    case Store::kByte:
      // The cast to uint8_t relies on ParseInt keeping to the 0..255 range passed to it.
      pv.*b.byte = static_cast<uint8_t>(ParseInt(text, 0, 255));
      return;
    case Store::kEnum:
      // codes is true only through SetAttrCode, where the OPC exchange sends enumerations as
      // numbers. SetAttrText passes false, so the enumeration's names go through EnumParse.
      pv.*b.byte = codes ? static_cast<uint8_t>(ParseInt(text, 0, 255)) : EnumParse(b.en, text);
      return;
  }
}

// kText is for display, kExact writes reals losslessly for saving, and kCode writes enumerations
// as numbers for the OPC exchange.
enum class Form { kText, kExact, kCode };

std::string GetAttr(const TPV& pv, std::string_view name, Form form) {
  const int i = RowIndex(name);
  // Unknown names come back as the literal "null", the same as FV and Trajectory, so callers
  // cannot tell the two cases apart from the result.
  if (i < 0) return "null";
  const Binding& b = kRows[i].bind;
  switch (b.store) {
    case Store::kNone:
      return "null";
    case Store::kText:
      // Text is returned as stored; the capacity was applied when it was set.
      return pv.*b.text;
    case Store::kReal:
      return form == Form::kExact ? FormatRealExact(pv.*b.real) : FormatReal(pv.*b.real);
    case Store::kBool:
      return FormatBool(pv.*b.flag);
    case Store::kInt:
      return std::to_string(pv.*b.integer);
    case Store::kByte:
      return std::to_string(pv.*b.byte);
    case Store::kEnum:
      // The OPC exchange reads codes, except for the two enumerations it shows as texts.
      if (form == Form::kCode && b.en != AttrEnum::ValueStatus &&
          b.en != AttrEnum::OptimizationDirect) {
        // For example, ActMode stored as 0 goes out as "0", while ValueStatus always goes out
        // through EnumText.
        return std::to_string(pv.*b.byte);
      }
      return EnumText(b.en, pv.*b.byte);
  }
  // Reached only if store holds a value outside the enumeration, since each case above returns.
  return "null";
}

// roles is a row's one-character code from the header's legend. fits lists the codes that include
// the asked role: CV is in 1, 3, 4 and 6. For example, a row with Roles "3" fits "MV", because
// "0356" contains '3', but not "DV". "None" and "POV" accept every row, and any other role text
// accepts none.
bool RoleFits(std::string_view roles, std::string_view roleText) {
  if (roleText == "None" || roleText == "POV") return true;
  if (roles.size() != 1) return false;
  std::string_view fits;
  if (roleText == "CV") {
    fits = "1346";
  } else if (roleText == "MV") {
    fits = "0356";
  } else if (roleText == "DV") {
    fits = "2456";
  } else {
    return false;
  }
  return fits.find(roles[0]) != std::string_view::npos;
}

// Nearest integer, an exact half going to the even neighbour, whatever the FPU rounding mode.
}  // namespace

// Copies only the definitions out of kRows, once, so callers see the rows in catalogue order
// without the bindings.
const std::array<TAttrDef, kAttrCount>& AttrCatalogue() {
  static const std::array<TAttrDef, kAttrCount> kTable = [] {
    std::array<TAttrDef, kAttrCount> out;
    for (int i = 0; i < kAttrCount; ++i) out[i] = kRows[i].def;
    return out;
  }();
  return kTable;
}

const TAttrDef* FindAttr(std::string_view name) {
  const int i = RowIndex(name);
  // Points into the static table, so the pointer stays valid for the life of the program.
  return i < 0 ? nullptr : &AttrCatalogue()[i];
}

bool AttrStoredAsText(std::string_view name) {
  const int i = RowIndex(name);
  // Decided by the binding, not the Kind letter, which is why LabTime counts as text.
  return i >= 0 && kRows[i].bind.store == Store::kText;
}

void SetAttrText(TPV& pv, std::string_view name, std::string_view text) {
  SetAttr(pv, name, text, false);
}

void SetAttrCode(TPV& pv, std::string_view name, std::string_view text) {
  SetAttr(pv, name, text, true);
}

std::string GetAttrText(const TPV& pv, std::string_view name) {
  return GetAttr(pv, name, Form::kText);
}

std::string GetAttrTextExact(const TPV& pv, std::string_view name) {
  return GetAttr(pv, name, Form::kExact);
}

std::string GetAttrCode(const TPV& pv, std::string_view name) {
  return GetAttr(pv, name, Form::kCode);
}

bool AttrIsReal(std::string_view name) {
  const int i = RowIndex(name);
  // Goes by storage as well: value and average are reals, and so is TrendMin, whose Kind is "h".
  return i >= 0 && kRows[i].bind.store == Store::kReal;
}

std::string AttrNameByCaption(std::string_view caption) {
  // A linear scan with an exact, case-sensitive comparison, returning the first match in catalogue
  // order.
  for (const Row& r : kRows) {
    if (r.def.Caption == caption) return std::string(r.def.Name);
  }
  return "-";
}

bool AttrShownInGrid(const TAttrDef& row, std::string_view roleText, bool inputsOnly) {
  // Rows with access "h" are never shown. With inputsOnly, only the editable "a" rows are shown.
  const bool access = inputsOnly ? row.Access == "a" : (row.Access == "a" || row.Access == "r");
  return access && RoleFits(row.Roles, roleText);
}

bool AttrChartable(const TAttrDef& row, std::string_view roleText) {
  const bool access = row.Access == "a" || row.Access == "r";
  // Only real, integer and enumeration kinds can be charted. For example, TrendMin has access "a"
  // but Kind "h", so it is left out.
  const bool kind = row.Kind == "r" || row.Kind == "i" || row.Kind == "c";
  return access && kind && RoleFits(row.Roles, roleText);
}

void InitVariable(TPV& pv) {
  // Start from an empty record so that what the catalogue does not cover (the trajectory)
  // holds nothing left from an earlier use.
  pv = TPV{};
  // Defaults pass through the same text conversion a file load uses, so each default is read
  // exactly as if it came from a file.
  for (const Row& r : kRows) SetAttrText(pv, r.def.Name, r.def.Default);
  // This overrides the "0" that the InitValue row set, and it must follow the loop because
  // ProcValue only has its default after it.
  pv.InitValue = pv.ProcValue;
  // Runs last because it reads averageTime, ProcAverage, CalcValue and innovation, which the loop
  // has just set. With the defaults (averageTime 10), Kalman becomes 2/11 instead of the row's
  // 0.2.
  ResetVariableState(pv);
}

void ResetVariableState(TPV& pv) {
  // The steps run in order because later copies read fields set by earlier ones. OldCalcValue
  // takes CalcAverage, not CalcValue.
  KalmanFromAverage(pv);
  pv.CalcAverage = pv.ProcAverage;
  pv.OldCalcAverage = pv.CalcAverage;
  pv.OldCalcValue = pv.CalcAverage;
  pv.OldProcAverage = pv.ProcAverage;
  // CorrValue is set before the three copies below. For example, CalcValue 5 and innovation 0.5
  // give CorrValue 5.5, which CorrAverage, OldCorrAverage and OldCorrValue then all receive.
  pv.CorrValue = pv.CalcValue + pv.innovation;
  pv.CorrAverage = pv.CorrValue;
  pv.OldCorrAverage = pv.CorrValue;
  pv.OldCorrValue = pv.CorrValue;
  pv.SSdetected = true;
  pv.EventType = 0;
}

void KalmanFromAverage(TPV& pv) {
  double n = RoundHalfEven(pv.averageTime);
  // A window shorter than one step (zero, negative, or not a number) filters over one step;
  // this also keeps the divisor away from zero.
  if (!(n >= 1)) n = 1;
  // For example, averageTime 4.5 rounds to 4 and gives Kalman 2/5 = 0.4; averageTime 0 gives n = 1
  // and Kalman 1.
  pv.Kalman = 2.0 / (n + 1.0);
}

}  // namespace vantrel
