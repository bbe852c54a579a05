# nlgc_example(): the example series of the programs.

nlgc_example <- function() {
  read <- function(name) {
    scan(system.file("extdata", paste0(name, ".txt"), package = "nlgc", mustWork = TRUE),
         quiet = TRUE)
  }
  data.frame(x = read("x"), y = read("y"), q = read("q"), u = read("u"))
}
