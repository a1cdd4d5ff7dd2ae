# vn_release_date(<var> <format> <file>): the release's date in <format> (UTC), from
# SOURCE_DATE_EPOCH when set, else from the time of <file>, never from the clock: configuring
# again must not change what the build makes.
function(vn_release_date var format file)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    string(TIMESTAMP date "${format}" UTC)
  else()
    file(TIMESTAMP "${file}" date "${format}" UTC)
  endif()
  set(${var} "${date}" PARENT_SCOPE)
endfunction()
