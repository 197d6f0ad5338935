# The lenient ISO-8601 reading of time texts and its calendar arithmetic.
target_sources(marlow_core PRIVATE core/iso_date_time.h core/iso_date_time.cpp)
