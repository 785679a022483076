#include "import/zip_package.h"

#include <zip.h>

#include <algorithm>

namespace vantrel {

void ZipPackage::Closer::operator()(zip* z) const {
  zip_discard(z);
}

Result<ZipPackage> ZipPackage::Open(const std::filesystem::path& path) {
  int error = 0;
  zip* z = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (z == nullptr) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, error);
    std::string why = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return Status::Error("книга повреждена или не является файлом zip (" + why + ")");
  }
  return ZipPackage(z);
}

bool ZipPackage::Has(std::string_view name) const {
  return zip_name_locate(zip_.get(), std::string(name).c_str(), ZIP_FL_NOCASE) >= 0;
}

Result<std::string> ZipPackage::Read(std::string_view name, size_t cap) const {
  const std::string part(name);
  const zip_int64_t index = zip_name_locate(zip_.get(), part.c_str(), ZIP_FL_NOCASE);
  if (index < 0) return Status::Error("в книге нет части " + part);
  const auto tooLarge = [&] {
    return Status::Error("часть " + part + " книги больше " + std::to_string(cap >> 20) +
                         " МБ без сжатия");
  };
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(zip_.get(), static_cast<zip_uint64_t>(index), 0, &st) == 0 &&
      (st.valid & ZIP_STAT_SIZE) != 0 && st.size > cap) {
    return tooLarge();
  }
  zip_file_t* f = zip_fopen_index(zip_.get(), static_cast<zip_uint64_t>(index), 0);
  if (f == nullptr) {
    return Status::Error("часть " + part +
                         " книги не читается: " + zip_error_strerror(zip_get_error(zip_.get())));
  }
  // The stated size may lie: the bytes are counted as they inflate, straight into the text,
  // whose room grows with what really comes.
  std::string bytes;
  const size_t stated = (st.valid & ZIP_STAT_SIZE) != 0 ? static_cast<size_t>(st.size) : 0;
  bytes.resize(std::min(std::clamp<size_t>(stated + 1, 65536, 64u << 20), cap + 1));
  size_t have = 0;
  for (;;) {
    // One byte past the cap is enough to tell a part that is too large.
    if (have == bytes.size()) bytes.resize(std::min(bytes.size() * 2, cap + 1));
    const zip_int64_t n = zip_fread(f, bytes.data() + have, bytes.size() - have);
    if (n < 0) {
      std::string why = zip_error_strerror(zip_file_get_error(f));
      zip_fclose(f);
      return Status::Error("часть " + part + " книги повреждена: " + why);
    }
    if (n == 0) break;
    have += static_cast<size_t>(n);
    if (have > cap) {
      zip_fclose(f);
      return tooLarge();
    }
  }
  bytes.resize(have);
  if (zip_fclose(f) != 0) return Status::Error("часть " + part + " книги повреждена");
  return bytes;
}

}  // namespace vantrel
