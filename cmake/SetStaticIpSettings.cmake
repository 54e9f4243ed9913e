# The tool's built-in settings: the hardware address it looks for, and the
# address and mask it gives that adapter. They are constants of the program,
# chosen when it is built:
#
#   cmake --preset windows -DSET_STATIC_IP_TARGET_MAC=02:00:5E:10:00:01 \
#         -DSET_STATIC_IP_ADDRESS=10.0.0.5 -DSET_STATIC_IP_MASK=255.255.0.0
#
# Each value is checked here, so a typo stops the configure step instead of
# building a tool that silently matches nothing or hands netsh nonsense.

# Checks a hardware address: six bytes, each exactly two hexadecimal digits,
# separated by colons. The adapter match compares text against the upper-case
# form the program produces, so the value is written upper case into `out_var`.
function(ssip_normalize_mac value out_var)
  set(hex "[0-9A-Fa-f][0-9A-Fa-f]")
  if(NOT value MATCHES "^${hex}:${hex}:${hex}:${hex}:${hex}:${hex}$")
    message(FATAL_ERROR
      "SET_STATIC_IP_TARGET_MAC is \"${value}\": expected six bytes of two "
      "hexadecimal digits separated by colons, e.g. 3A:E8:67:9D:62:08")
  endif()
  string(TOUPPER "${value}" upper)
  set(${out_var} "${upper}" PARENT_SCOPE)
endfunction()

# Splits dotted-decimal IPv4 text into its four numbers (a list in
# `out_var`), or fails with a message naming `setting`.
function(ssip_parse_ipv4 setting value out_var)
  set(bad_value
    "${setting} is \"${value}\": expected four decimal numbers from 0 to 255 "
    "separated by dots")
  # One to three digits each; a leading zero is refused, as many tools would
  # read it as octal.
  set(number "(0|[1-9][0-9]?[0-9]?)")
  if(NOT value MATCHES "^${number}\\.${number}\\.${number}\\.${number}$")
    message(FATAL_ERROR ${bad_value})
  endif()
  set(numbers ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
  foreach(n IN LISTS numbers)
    if(n GREATER 255)
      message(FATAL_ERROR ${bad_value})
    endif()
  endforeach()
  set(${out_var} ${numbers} PARENT_SCOPE)
endfunction()

# Checks an IPv4 address.
function(ssip_check_address value)
  ssip_parse_ipv4(SET_STATIC_IP_ADDRESS "${value}" numbers)
endfunction()

# Checks a subnet mask: an IPv4 value whose bits are ones, then zeros.
function(ssip_check_mask value)
  ssip_parse_ipv4(SET_STATIC_IP_MASK "${value}" numbers)
  set(bits 0)
  foreach(n IN LISTS numbers)
    math(EXPR bits "(${bits} << 8) | ${n}")
  endforeach()
  # Ones then zeros: the inverted mask plus one is a power of two (or 2^32
  # for 0.0.0.0), i.e. inverted & (inverted + 1) is zero.
  math(EXPR inverted "~${bits} & 0xFFFFFFFF")
  math(EXPR test "${inverted} & (${inverted} + 1)")
  if(NOT test EQUAL 0)
    message(FATAL_ERROR
      "SET_STATIC_IP_MASK is \"${value}\": a subnet mask must be contiguous "
      "one bits followed by zero bits, e.g. 255.255.255.0")
  endif()
endfunction()

# Declares the three cache settings, checks them, and sets
# SET_STATIC_IP_TARGET_MAC_TEXT (the upper-case address) in the caller, and
# SSIP_DEFAULT_TARGET_MAC, SSIP_DEFAULT_ADDRESS and SSIP_DEFAULT_MASK: the
# values a build has when not told others.
macro(ssip_settings)
  set(SSIP_DEFAULT_TARGET_MAC "3A:E8:67:9D:62:08")
  set(SSIP_DEFAULT_ADDRESS "192.168.55.100")
  set(SSIP_DEFAULT_MASK "255.255.255.0")
  set(SET_STATIC_IP_TARGET_MAC "${SSIP_DEFAULT_TARGET_MAC}" CACHE STRING
      "Hardware address of the adapter to configure (six hex bytes with colons)")
  set(SET_STATIC_IP_ADDRESS "${SSIP_DEFAULT_ADDRESS}" CACHE STRING
      "Static IPv4 address given to that adapter")
  set(SET_STATIC_IP_MASK "${SSIP_DEFAULT_MASK}" CACHE STRING
      "Subnet mask given with the address")
  ssip_normalize_mac("${SET_STATIC_IP_TARGET_MAC}" SET_STATIC_IP_TARGET_MAC_TEXT)
  ssip_check_address("${SET_STATIC_IP_ADDRESS}")
  ssip_check_mask("${SET_STATIC_IP_MASK}")
endmacro()
