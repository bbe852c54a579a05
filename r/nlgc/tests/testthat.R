library(testthat)
library(nlgc)

test_check("nlgc")
