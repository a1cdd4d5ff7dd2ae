# Script mode: writes the package changelog (OUTPUT) from its template (INPUT) with the version
# (VERSION) and, as the entry's date, SOURCE_DATE_EPOCH when set, else the template's own time:
# the same sources give the same bytes, whenever and however often they are built.
include(${CMAKE_CURRENT_LIST_DIR}/ReleaseDate.cmake)
vn_release_date(VN_RELEASE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" ${INPUT})
set(PROJECT_VERSION ${VERSION})
configure_file(${INPUT} ${OUTPUT} @ONLY)
