/*
 * Opens a workbook package read-only through libzip and inflates its parts by name, under a cap on
 * each part's uncompressed size. Open checks the archive's consistency before anything is read.
 * OpenPart finds a part without regard to case, refuses it early when its stated size already
 * passes the cap, and hands the open file to a ZipPartReader. The reader counts bytes as they
 * actually inflate and refuses the part once that count passes the cap. Read drives the reader
 * into one string until it reports the end.
 */
#include "import/zip_package.h"

#include <zip.h>

#include <algorithm>

namespace vantrel {

void ZipPackage::Closer::operator()(zip* z) const {
  // zip_discard frees the archive without writing anything back, which suits a package opened with
  // ZIP_RDONLY.
  zip_discard(z);
}

Result<ZipPackage> ZipPackage::Open(const std::filesystem::path& path) {
  int error = 0;
  // ZIP_CHECKCONS makes libzip check the archive's consistency here, so a damaged directory is
  // refused at open rather than on a later read.
  zip* z = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (z == nullptr) {
    zip_error_t ze;
    // libzip reports only a numeric code when opening fails, so a zip_error_t is built from it to
    // get readable text and is released afterwards.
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

namespace {

// cap >> 20 shows the cap in whole megabytes, rounded down: a cap of 64 << 20 prints as 64.
Status TooLarge(const std::string& part, size_t cap) {
  return Status::Error("часть " + part + " книги больше " + std::to_string(cap >> 20) +
                       " МБ без сжатия");
}

}  // namespace

void ZipPartReader::Closer::operator()(zip_file* f) const {
  zip_fclose(f);
}

Result<ZipPartReader> ZipPackage::OpenPart(std::string_view name, size_t cap) const {
  std::string part(name);
  const zip_int64_t index = zip_name_locate(zip_.get(), part.c_str(), ZIP_FL_NOCASE);
  if (index < 0) return Status::Error("в книге нет части " + part);
  zip_stat_t st;
  zip_stat_init(&st);
  // stated stays 0 when the entry has no valid size; it is then only a hint for sizing the buffer,
  // never a limit.
  size_t stated = 0;
  if (zip_stat_index(zip_.get(), static_cast<zip_uint64_t>(index), 0, &st) == 0 &&
      (st.valid & ZIP_STAT_SIZE) != 0) {
    // Refusing on the stated size spares inflating a part that admits to being too large; a part
    // that understates its size is caught later in Append.
    if (st.size > cap) return TooLarge(part, cap);
    stated = static_cast<size_t>(st.size);
  }
  zip_file_t* f = zip_fopen_index(zip_.get(), static_cast<zip_uint64_t>(index), 0);
  if (f == nullptr) {
    return Status::Error("часть " + part +
                         " книги не читается: " + zip_error_strerror(zip_get_error(zip_.get())));
  }
  return ZipPartReader(f, std::move(part), cap, stated);
}

Result<size_t> ZipPartReader::Append(std::string& text, size_t most) {
  // file_ is released once the end is reached, so calls after the end return 0 without touching
  // libzip.
  if (!file_) return size_t{0};
  // The stated size may lie: the bytes are counted as they inflate. One byte past the cap is
  // enough to tell a part that is too large.
  most = std::clamp<size_t>(most, 1, cap_ + 1 - read_);
  // The text is grown first so zip_fread can inflate straight into it, then shrunk back to the
  // bytes actually delivered; after a failed read it returns to its former size.
  const size_t had = text.size();
  text.resize(had + most);
  const zip_int64_t n = zip_fread(file_.get(), text.data() + had, most);
  text.resize(had + static_cast<size_t>(std::max<zip_int64_t>(n, 0)));
  if (n < 0)
    return Status::Error("часть " + part_ + " книги повреждена: " +
                         zip_error_strerror(zip_file_get_error(file_.get())));
  read_ += static_cast<size_t>(n);
  if (read_ > cap_) return TooLarge(part_, cap_);
  // n == 0 is the end of the part; release() hands the pointer to zip_fclose so the Closer cannot
  // close it a second time, and a failure reported on close counts as damage.
  if (n == 0 && zip_fclose(file_.release()) != 0)
    return Status::Error("часть " + part_ + " книги повреждена");
  return static_cast<size_t>(n);
}

Result<std::string> ZipPackage::Read(std::string_view name, size_t cap) const {
  auto reader = OpenPart(name, cap);
  if (!reader) return reader.status();
  // The part inflates straight into its text, whose room doubles with what really comes.
  std::string bytes;
  // The +1 leaves room for the call that returns 0 at the end. With a truthful stated size of
  // 1000, the first call reads 1000 bytes into room 1001, and the next call asks for 1 byte and
  // gets 0, with no doubling. A missing size (0) starts at 64 KiB.
  size_t room = std::clamp<size_t>(reader->StatedSize() + 1, 65536, 64u << 20);
  for (;;) {
    auto n = reader->Append(bytes, room - bytes.size());
    if (!n) return n.status();
    if (*n == 0) return bytes;
    // Room doubles only when the last read filled it; otherwise the next request is the remaining
    // room, which is at least 1.
    if (bytes.size() == room) room *= 2;
  }
}

}  // namespace vantrel
